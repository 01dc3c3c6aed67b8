# junit_case FILE SUITE NAME FAILURE: writes FILE as a GoogleTest XML report of one test case,
# passed when FAILURE is empty, failed with FAILURE as its message otherwise. For the checks
# tools/test-windows makes from the Linux side.
junit_case() {
  local file=$1 suite=$2 name=$3 failure=$4 failures=0 body=""
  if [[ -n $failure ]]; then
    failures=1
    failure=${failure//&/&amp;}; failure=${failure//</&lt;}; failure=${failure//>/&gt;}; failure=${failure//\"/&quot;}
    body="<failure message=\"$failure\" type=\"\"></failure>"
  fi
  cat > "$file" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="$failures" disabled="0" errors="0" name="AllTests">
  <testsuite name="$suite" tests="1" failures="$failures" disabled="0" skipped="0" errors="0">
    <testcase name="$name" status="run" result="completed" classname="$suite">$body</testcase>
  </testsuite>
</testsuites>
XML
}
