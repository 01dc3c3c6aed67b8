// Reads one suite's results and prints "PASSED FAILED". A suite whose results are missing or
// unreadable counts as one failure, so a runner that crashed never looks green.
import { readFileSync } from 'node:fs';

const [kind, file] = process.argv.slice(2);
let passed = 0;
let failed = 0;
try {
  const text = readFileSync(file, 'utf8');
  if (kind === 'ctest') {
    const m = text.match(/(\d+)% tests passed, (\d+) tests? failed out of (\d+)/);
    if (!m) throw new Error('no ctest summary');
    failed = Number(m[2]);
    passed = Number(m[3]) - failed;
  } else if (kind === 'vitest') {
    const r = JSON.parse(text);
    passed = r.numPassedTests;
    failed = r.numFailedTests + (r.success === false && r.numFailedTests === 0 ? 1 : 0);
  } else if (kind === 'playwright') {
    const r = JSON.parse(text);
    passed = r.stats.expected + r.stats.flaky;
    failed = r.stats.unexpected + (r.errors?.length ? 1 : 0);
  } else {
    throw new Error(`unknown kind ${kind}`);
  }
} catch (e) {
  console.error(`[${kind}] ${e.message}`);
  failed += 1;
}
console.log(`${passed} ${failed}`);
