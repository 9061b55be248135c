// The page's problem model against the batch command: the same hands after
// x is resolved, the same messages for hands it refuses, and links that
// give back the problem they were made from.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

const SOURCE_DIR = new URL('../..', import.meta.url).pathname;
const BATCH = process.env.QUORVANE_BATCH ?? join(SOURCE_DIR, 'build', 'quorvane-batch');
const problem = await import(join(SOURCE_DIR, 'web', 'page', 'problem.js'));
const run = promisify(execFile);

async function batch(args) {
  try {
    const { stdout } = await run(BATCH, args);
    return { status: 0, stdout, stderr: '' };
  } catch (error) {
    return { status: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

const noBatch = !existsSync(BATCH) && 'no batch command';
describe('hands as the batch command reads them', { skip: noBatch }, () => {
  const accepted = [
    ['AQ92', 'J43'], ['aq92', 'j43'], ['A10x', 'Kxx'], ['AT9x', 'Q'], ['xxxx', 'xxx'],
    ['-', 'AKQJT'], ['AKQJT9876', 'x'],
  ];
  for (const [north, south] of accepted) {
    test(`${north} / ${south}`, async () => {
      const { stdout } = await batch(['--json', north, south]);
      const json = JSON.parse(stdout);
      const page = problem.resolveHands(north, south);
      assert.equal(page.error, '');
      assert.equal(page.north || '-', json.north);
      assert.equal(page.south || '-', json.south);
    });
  }

  const refused = [
    ['AQ9', 'J'], ['AKQJT9', '8765432'], ['AKQJT98765', '2'], ['AQ2', 'Q43'],
    ['AQ#', 'J43'], ['AQQ2', 'J43'], ['x', 'xxx'], ['-', '-'],
  ];
  for (const [north, south] of refused) {
    test(`refused: ${north} / ${south}`, async () => {
      const answer = await batch([north, south]);
      assert.equal(answer.status, 2);
      const message = answer.stderr.trim().replace(/^quorvane-batch: /, '');
      assert.equal(problem.checkProblem({ ...problem.emptyProblem(), north, south }), message);
    });
  }
});

describe('the fragment', () => {
  const cases = [
    ['#n=AQ92&s=J43', { north: 'AQ92', south: 'J43' }, []],
    ['#n=-&s=AKQJT', { north: '-', south: 'AKQJT' }, []],
    ['#n=AQ92&s=J43&kw=2&ke=3', { knownWest: 2, knownEast: 3 },
      ['--known-west', '2', '--known-east', '3']],
    ['#n=AQ92&s=J43&mode=matchpoint', { mode: 'matchpoint' }, ['--matchpoint']],
    ['#n=AQ92&s=J43&mode=imp&contract=4SX&vul=1&tricks=3',
      { mode: 'imp', level: 4, denomination: 'S', doubled: 1, vulnerable: true, tricks: 3 },
      ['--imp', '4SX', '--tricks', '3', '--vulnerable']],
    ['#n=AQ92&s=J43&mode=imp&contract=3NTXX&tricks=2',
      { level: 3, denomination: 'N', doubled: 2, vulnerable: false, tricks: 2 },
      ['--imp', '3NXX', '--tricks', '2']],
    ['#n=AQ92&s=J43&west-length=2-4&east-has=K&entries-north=0&start=south',
      { conditions:
        { 'west-length': '2-4', 'east-has': 'K', 'entries-north': '0', start: 'south' } },
      ['--west-length', '2-4', '--east-has', 'K', '--entries-north', '0', '--start', 'south']],
  ];
  for (const [fragment, fields, options] of cases) {
    test(fragment, () => {
      const read = problem.problemFromFragment(fragment);
      for (const [name, value] of Object.entries(fields)) assert.deepEqual(read[name], value, name);
      // Written back, the fragment gives the same problem.
      assert.deepEqual(problem.problemFromFragment(problem.fragmentOf(read)), read);
      const args = problem.batchArguments(read, { conditions: true });
      assert.deepEqual(args.slice(0, -2), options);
    });
  }

  test('names no hands: no problem', () => {
    assert.equal(problem.problemFromFragment(''), null);
    assert.equal(problem.problemFromFragment('#mode=imp'), null);
  });

  test('blanks typed in a hand do not reach the engine', () => {
    const read = { ...problem.emptyProblem(), north: 'A Q 10 2', south: ' J 4 3 ' };
    assert.deepEqual(problem.batchArguments(read), ['AQ102', 'J43']);
  });

  test('the conditions go to the engine only when it has them', () => {
    const read = problem.problemFromFragment('#n=AQ92&s=J43&east-has=K');
    assert.deepEqual(problem.batchArguments(read, {}), ['AQ92', 'J43']);
  });
});

describe('counts held to the ranges of the choosers', () => {
  const cases = [
    // [fragment, known West, known East, tricks]
    ['#n=AQ92&s=J43&kw=20&ke=0', 13, 0, 1],
    ['#n=AKQJT98&s=5&kw=13&ke=13', 13, 8, 1],
    ['#n=AQ92&s=J43&kw=1&ke=13', 1, 13, 1],
    ['#n=AQT953&s=876&mode=imp&contract=4S&tricks=0', 0, 0, 3],
    ['#n=AQT953&s=876&mode=imp&contract=1C&tricks=9', 0, 0, 7],
  ];
  for (const [fragment, west, east, tricks] of cases) {
    test(fragment, () => {
      const clamped = problem.clampProblem(problem.problemFromFragment(fragment));
      assert.deepEqual([clamped.knownWest, clamped.knownEast, clamped.tricks],
                       [west, east, tricks]);
    });
  }
});
