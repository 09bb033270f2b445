// End-to-end runner: each suite starts its own window; every case is run
// and reported; the closing line reads "N passed, N failed".
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { killLiveDrivers, repoRoot } from './harness.mjs';
import { contextMenuCases } from './contextMenu.e2e.mjs';
import { deleteGuardCases } from './deleteGuard.e2e.mjs';
import { desktopCases } from './desktop.e2e.mjs';
import { diagramCases } from './diagrams.e2e.mjs';
import { exportCases } from './export.e2e.mjs';
import { findCases } from './find.e2e.mjs';
import { gitPanelCases } from './gitPanel.e2e.mjs';
import { journalCases } from './journal.e2e.mjs';
import { journeyCases } from './journeys.e2e.mjs';
import { largeDocumentCases } from './largeDocument.e2e.mjs';
import { busyMachineCases } from './busyMachine.e2e.mjs';
import { outlineCases } from './outline.e2e.mjs';
import { outsideChangeCases } from './outsideChanges.e2e.mjs';
import { pictureCases } from './pictures.e2e.mjs';
import { reformatCases } from './reformat.e2e.mjs';
import { servicesCases, unresponsivePageCases } from './services.e2e.mjs';
import { settingsCases } from './settings.e2e.mjs';
import { automationCases, shellCases } from './shell.e2e.mjs';
import { sidebarCases } from './sidebar.e2e.mjs';
import { spellcheckCases } from './spellcheck.e2e.mjs';
import { startupCases } from './startup.e2e.mjs';
import { structureToolCases } from './structureTools.e2e.mjs';
import { unusedPictureCases } from './unusedPictures.e2e.mjs';

const suites = [
  shellCases(),
  automationCases(),
  startupCases(),
  journeyCases(),
  diagramCases(),
  pictureCases(),
  gitPanelCases(),
  contextMenuCases(),
  spellcheckCases(),
  deleteGuardCases(),
  structureToolCases(),
  journalCases(),
  largeDocumentCases(),
  busyMachineCases(),
  servicesCases(),
  unresponsivePageCases(),
  sidebarCases(),
  outlineCases(),
  settingsCases(),
  exportCases(),
  findCases(),
  outsideChangeCases(),
  desktopCases(),
  unusedPictureCases(),
  reformatCases(),
];
let passed = 0;
let failed = 0;

function report(ok, name, error) {
  if (ok) {
    passed += 1;
    console.log(`  ok   ${name}`);
  } else {
    failed += 1;
    console.log(`  FAIL ${name}\n${String(error?.stack ?? error).replace(/^/gm, '       ')}`);
  }
}

// Test programs that need the display: the bridge's origin check on a real
// web view, and the window's clipboard pictures and file drops. Their cases
// count with the rest.
const TEST_PROGRAMS_DIR = process.env.QUIREVALE_TEST_PROGRAMS ?? path.join(repoRoot, 'build', 'tests');
const DISPLAY_PROGRAMS = ['web_view_bridge_test', 'window_pictures_test'];

function runDisplayProgram(name) {
  const program = path.join(TEST_PROGRAMS_DIR, name);
  console.log(`${name} (test program)`);
  const run = spawnSync(program, ['--gtest_brief=0'], { encoding: 'utf8', timeout: 180000 });
  if (run.error) return report(false, `${name} runs`, run.error);
  const lines = `${run.stdout}`.split('\n');
  let seen = 0;
  for (const line of lines) {
    const match = /^\[\s+(OK|FAILED)\s+\] (\S+) \(/.exec(line);
    if (!match) continue;
    seen += 1;
    report(match[1] === 'OK', match[2], `${run.stdout}\n${run.stderr}`);
  }
  if (seen === 0 || run.status !== 0)
    report(false, `${name} exits cleanly`, `exit ${run.status}\n${run.stdout}\n${run.stderr}`);
}

// A case that hangs (a driver call the engine never answers) fails on its
// own instead of holding the whole run until the CI's limit.
const CASE_LIMIT_MS = 8 * 60 * 1000;

class CaseTimeout extends Error {}

function withinLimit(run) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new CaseTimeout(`did not finish within ${CASE_LIMIT_MS / 60000} minutes`)), CASE_LIMIT_MS);
  });
  return Promise.race([run(), limit]).finally(() => clearTimeout(timer));
}

// The filter names cases, or a whole suite by its name.
const only = process.argv[2];
for (const suite of suites) {
  const wholeSuite = Boolean(only) && suite.name.includes(only);
  console.log(suite.name);
  try {
    await suite.before();
  } catch (error) {
    report(false, `${suite.name}: start`, error);
    await suite.after().catch(() => {});
    continue;
  }
  for (const [name, run] of Object.entries(suite.cases)) {
    if (only && !wholeSuite && !name.includes(only)) continue;
    try {
      await withinLimit(run);
      report(true, name);
    } catch (error) {
      report(false, name, error);
      // The drivers (and the windows they started) of a case that hung go with it.
      if (error instanceof CaseTimeout) killLiveDrivers();
    }
  }
  await suite.after().catch(() => {});
}
if (!only) DISPLAY_PROGRAMS.forEach(runDisplayProgram);

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
