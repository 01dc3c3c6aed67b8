// A Vitest reporter that writes every test's outcome, with the note of each skip, to the JSON file
// named by BRISEL_VITEST_RESULTS. Vitest's own JSON report drops skip notes and counts neither
// unhandled errors nor files that failed to load; tools/count-results.mjs reads this one instead.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const firstLine = (error) => String(error?.message ?? error ?? '').split('\n')[0];

export default class BriselResultsReporter {
  onTestRunEnd(testModules, unhandledErrors, reason) {
    const tests = [];
    const problems = [];
    for (const module of testModules) {
      const file = path.relative(process.cwd(), module.moduleId);
      // A file that could not be loaded has no tests to report: it is a failure of its own.
      for (const error of module.errors?.() ?? []) problems.push(`${file}: ${firstLine(error)}`);
      for (const test of module.children.allTests()) {
        const result = test.result();
        tests.push({
          name: `${file} > ${test.fullName}`,
          state: result.state,
          note: result.note ?? null,
          mode: test.options?.mode ?? null,
          error: result.errors?.length ? firstLine(result.errors[0]) : null,
        });
      }
    }
    for (const error of unhandledErrors) problems.push(`unhandled error: ${firstLine(error)}`);
    const out = process.env.BRISEL_VITEST_RESULTS;
    if (!out) return;
    mkdirSync(path.dirname(out), { recursive: true });
    writeFileSync(out, JSON.stringify({ reason, tests, problems }, null, 1));
  }
}
