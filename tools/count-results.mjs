// Counts one suite's results from its runner's own reports and prints one line per failure and per
// skip (with its reason). A skip whose reason matches no line of the allow-list counts as a failure;
// so does a runner that exited non-zero with nothing else failed, and a report that is missing or
// unreadable, so a runner that crashed never looks green. Writes RESULTS/SUITE.tally as
// "PASSED FAILED SKIPPED" and prints the same three numbers last.
//   node tools/count-results.mjs SUITE KIND RESULTS [--exit N] [--allow FILE]
// KIND says where the results are:
//   ctest       GoogleTest XML in RESULTS/SUITE-xml/ (one report per test), checked against ctest's
//               JUnit report RESULTS/ctest-junit.xml and its test list RESULTS/ctest-tests.json
//   gtest       GoogleTest XML in RESULTS/SUITE-xml/
//   vitest      RESULTS/vitest-results.json, written by tools/vitest-results.mjs
//   playwright  RESULTS/playwright.json (Playwright's JSON reporter)
//   count       RESULTS/SUITE.count holding "PASSED FAILED [SKIPPED]", and RESULTS/SUITE.skips the
//               skips' reasons, one line each
//   script      a suite script's results: gtest when RESULTS/SUITE-xml/ holds reports, else count
//   exit        the exit status alone: one test
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const NO_REASON = '(no reason given)';

/** One counted outcome: 'passed', 'failed' or 'skipped', with a name and, for skips, a reason. */
class Tally {
  constructor() {
    this.passed = 0;
    this.failures = [];
    this.skips = [];
  }
  pass() {
    this.passed += 1;
  }
  fail(name, why) {
    this.failures.push(why ? `${name}: ${why}` : name);
  }
  skip(name, reason) {
    this.skips.push({ name, reason: reason?.trim() || NO_REASON });
  }
}

const ENTITIES = { quot: '"', amp: '&', lt: '<', gt: '>', apos: "'" };
function decodeXml(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, code) => {
    if (code.startsWith('#x')) return String.fromCodePoint(parseInt(code.slice(2), 16));
    if (code.startsWith('#')) return String.fromCodePoint(parseInt(code.slice(1), 10));
    return ENTITIES[code] ?? whole;
  });
}

function attributes(tag) {
  const out = {};
  for (const m of tag.matchAll(/([\w:-]+)="([^"]*)"/g)) out[m[1]] = decodeXml(m[2]);
  return out;
}

/** The <testcase> elements of a JUnit-like XML text: their attributes and inner text. */
function testCases(xml) {
  const cases = [];
  for (const m of xml.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    cases.push({ attrs: attributes(m[1]), body: m[3] ?? '' });
  }
  return cases;
}

function childAttributes(body, element) {
  const m = body.match(new RegExp(`<${element}\\b([^>]*?)/?>`));
  return m ? attributes(m[1]) : null;
}

/** GoogleTest writes "file:line" and a newline before the message given to GTEST_SKIP(). */
function gtestMessage(message) {
  const lines = (message ?? '').split('\n');
  if (lines.length > 1 && /:\d+$/.test(lines[0])) lines.shift();
  return lines.join('\n').trim();
}

/** Counts the test cases of one GoogleTest XML report; answers how many it held. */
function countGtestReport(file, tally, prefix = '') {
  const cases = testCases(readFileSync(file, 'utf8'));
  for (const { attrs, body } of cases) {
    const name = `${prefix}${attrs.classname}.${attrs.name}`;
    const failure = childAttributes(body, 'failure') ?? childAttributes(body, 'error');
    const skipped = childAttributes(body, 'skipped');
    if (failure) tally.fail(name, (failure.message ?? '').split('\n').slice(0, 2).join(' '));
    else if (skipped || attrs.result === 'skipped') tally.skip(name, gtestMessage(skipped?.message));
    else if (attrs.status === 'notrun') tally.skip(name, 'disabled test');
    else tally.pass();
  }
  return cases.length;
}

function xmlFilesUnder(folder) {
  if (!existsSync(folder)) return [];
  const out = [];
  for (const entry of readdirSync(folder)) {
    const full = path.join(folder, entry);
    if (statSync(full).isDirectory()) out.push(...xmlFilesUnder(full));
    else if (entry.endsWith('.xml')) out.push(full);
  }
  return out.sort();
}

function countGtest(suite, results, tally) {
  const files = xmlFilesUnder(path.join(results, `${suite}-xml`));
  if (files.length === 0) throw new Error(`no GoogleTest reports in ${suite}-xml/`);
  for (const file of files) {
    if (countGtestReport(file, tally) === 0) tally.fail(path.basename(file), 'report holds no test');
  }
}

/**
 * ctest runs each GoogleTest case as its own process with its own report (CMake's XML_OUTPUT_DIR).
 * The reports say passed, failed or skipped and why; ctest's JUnit report adds what no report can
 * say: a test that crashed, timed out or was never run.
 */
function countCtest(suite, results, tally) {
  const junit = readFileSync(path.join(results, 'ctest-junit.xml'), 'utf8');
  const listed = JSON.parse(readFileSync(path.join(results, 'ctest-tests.json'), 'utf8'));
  const reportOf = new Map();
  for (const test of listed.tests ?? []) {
    const flag = (test.command ?? []).find((arg) => arg.startsWith('--gtest_output=xml:'));
    if (flag) reportOf.set(test.name, flag.slice('--gtest_output=xml:'.length));
  }
  const cases = testCases(junit);
  if (cases.length === 0) throw new Error('ctest ran no test');
  const xmlDir = path.resolve(results, `${suite}-xml`);
  for (const { attrs, body } of cases) {
    const name = attrs.name;
    const status = attrs.status; // run, fail, notrun, disabled
    const report = reportOf.get(name);
    const ctestFailed = status === 'fail' || childAttributes(body, 'failure') !== null;
    if (status === 'disabled') {
      tally.skip(name, 'disabled test');
      continue;
    }
    if (report && !path.resolve(report).startsWith(xmlDir + path.sep)) {
      tally.fail(name, `its report goes to ${report}, not ${suite}-xml/: reconfigure the build`);
      continue;
    }
    if (report && existsSync(report)) {
      const before = tally.failures.length;
      const held = countGtestReport(report, tally);
      if (held === 0) tally.fail(name, 'its report holds no test');
      // A process that reported success and then crashed or exited non-zero still failed.
      else if (ctestFailed && tally.failures.length === before) tally.fail(name, 'the test program failed after its report');
      continue;
    }
    if (ctestFailed || status === 'notrun') tally.fail(name, 'crashed, timed out or never ran (no report)');
    else if (report) tally.fail(name, 'left no report');
    else if (childAttributes(body, 'skipped')) tally.skip(name, childAttributes(body, 'skipped').message);
    else tally.pass(); // a plain ctest test: its exit status is all there is
  }
}

function countVitest(results, tally) {
  const report = JSON.parse(readFileSync(path.join(results, 'vitest-results.json'), 'utf8'));
  for (const problem of report.problems) tally.fail('vitest', problem);
  for (const test of report.tests) {
    if (test.state === 'passed') tally.pass();
    else if (test.state === 'failed') tally.fail(test.name, test.error);
    else if (test.state === 'skipped') tally.skip(test.name, test.note ?? (test.mode === 'todo' ? 'todo' : null));
    else tally.fail(test.name, `did not finish (${test.state})`);
  }
  if (report.tests.length === 0) throw new Error('Vitest ran no test');
}

function countPlaywright(results, tally) {
  const report = JSON.parse(readFileSync(path.join(results, 'playwright.json'), 'utf8'));
  for (const error of report.errors ?? []) tally.fail('playwright', (error.message ?? '').split('\n')[0]);
  let seen = 0;
  const walk = (suite, titles) => {
    for (const entry of suite.specs ?? []) {
      for (const test of entry.tests ?? []) {
        seen += 1;
        const name = [...titles, entry.title].filter(Boolean).join(' > ');
        const annotations = [...(test.annotations ?? []), ...(test.results ?? []).flatMap((r) => r.annotations ?? [])];
        if (test.status === 'expected' || test.status === 'flaky') tally.pass();
        else if (test.status === 'skipped') {
          const note = annotations.find((a) => ['skip', 'fixme', 'fail'].includes(a.type));
          tally.skip(name, note?.description ?? (note ? note.type : null));
        } else {
          const error = (test.results ?? []).flatMap((r) => r.errors ?? [])[0];
          tally.fail(name, (error?.message ?? '').split('\n')[0]);
        }
      }
    }
    for (const child of suite.suites ?? []) walk(child, [...titles, child.title]);
  };
  for (const suite of report.suites ?? []) walk(suite, [suite.title]);
  if (seen === 0) throw new Error('Playwright ran no test');
}

function countFile(suite, results, tally) {
  const text = readFileSync(path.join(results, `${suite}.count`), 'utf8').trim();
  const m = text.match(/^(\d+)\s+(\d+)(?:\s+(\d+))?$/);
  if (!m) throw new Error(`${suite}.count holds "${text}", not "PASSED FAILED SKIPPED"`);
  for (let i = 0; i < Number(m[1]); i++) tally.pass();
  // The script printed its failures itself; the counts stand for them here. The reasons of its
  // skips, one line each ("NAME<tab>REASON" or just the reason), come from RESULTS/SUITE.skips.
  for (let i = 0; i < Number(m[2]); i++) tally.fail(`${suite} test ${i + 1}`, 'see the log above');
  const skipsFile = path.join(results, `${suite}.skips`);
  const reasons = existsSync(skipsFile) ? readFileSync(skipsFile, 'utf8').split('\n').filter((l) => l.trim()) : [];
  for (let i = 0; i < Number(m[3] ?? 0); i++) {
    const [name, reason] = (reasons[i] ?? '').includes('\t') ? reasons[i].split('\t', 2) : [`${suite} test ${i + 1}`, reasons[i]];
    tally.skip(name, reason);
  }
}

/** The allow-list: one regular expression per line; "#" starts a comment. */
export function readAllowList(file) {
  if (!file) return [];
  return readFileSync(file, 'utf8')
    .split('\n')
    .map((line) => line.replace(/(^|\s)#.*$/, '').trim())
    .filter((line) => line !== '')
    .map((line) => new RegExp(line));
}

function main(argv) {
  const [suite, kind, results, ...rest] = argv;
  const option = (flag) => {
    const at = rest.indexOf(flag);
    return at >= 0 ? rest[at + 1] : undefined;
  };
  const exitStatus = Number(option('--exit') ?? 0);
  const tally = new Tally();
  let allow = [];
  try {
    allow = readAllowList(option('--allow'));
  } catch (e) {
    tally.fail('allow-list', e.message);
  }
  try {
    if (kind === 'ctest') countCtest(suite, results, tally);
    else if (kind === 'gtest') countGtest(suite, results, tally);
    else if (kind === 'vitest') countVitest(results, tally);
    else if (kind === 'playwright') countPlaywright(results, tally);
    else if (kind === 'count') countFile(suite, results, tally);
    else if (kind === 'script') {
      if (xmlFilesUnder(path.join(results, `${suite}-xml`)).length > 0) countGtest(suite, results, tally);
      else countFile(suite, results, tally);
    } else if (kind === 'exit') {
      if (exitStatus === 0) tally.pass();
    } else throw new Error(`unknown kind ${kind}`);
  } catch (e) {
    tally.fail(suite, `results unreadable: ${e.message}`);
  }
  if (exitStatus !== 0 && tally.failures.length === 0) tally.fail(suite, `the runner exited with status ${exitStatus}`);

  let skipped = 0;
  for (const { name, reason } of tally.skips) {
    if (allow.some((pattern) => pattern.test(reason))) {
      skipped += 1;
      console.log(`[${suite}] SKIPPED ${name}: ${reason}`.replace(/\x1b\[[0-9;]*m/g, ''));
    } else {
      tally.fail(name, `skipped for a reason not on tools/test-skips.allow: ${reason}`);
    }
  }
  // Runners colour their messages; the log lines here are plain text.
  const plain = (text) => text.replace(/\x1b\[[0-9;]*m/g, '');
  for (const failure of tally.failures) console.log(`[${suite}] FAILED ${plain(failure)}`);
  const line = `${tally.passed} ${tally.failures.length} ${skipped}`;
  writeFileSync(path.join(results, `${suite}.tally`), `${line}\n`);
  console.log(line);
}

main(process.argv.slice(2));
