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
      const { problem: read, error } = problem.problemFromFragment(fragment);
      assert.equal(error, '');
      for (const [name, value] of Object.entries(fields)) assert.deepEqual(read[name], value, name);
      // Written back, the fragment gives the same problem.
      assert.deepEqual(problem.problemFromFragment(problem.fragmentOf(read)),
                       { problem: read, error: '' });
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
    const read = problem.problemFromFragment('#n=AQ92&s=J43&east-has=K').problem;
    assert.deepEqual(problem.batchArguments(read, {}), ['AQ92', 'J43']);
  });

  test('the budget given to the engine stays within the page\'s cap', () => {
    const read = { ...problem.emptyProblem(), north: 'AQ92', south: 'J43', memory: 4096 };
    assert.deepEqual(problem.batchArguments(read), ['--memory', '1536', 'AQ92', 'J43']);
  });
});

// A link is text anyone can write: a value the page's own links cannot hold
// is named in a message, never replaced by a default or a limit.
describe('a link with a value the page cannot have written', () => {
  const cases = [
    ['#n=AQ92&s=J43&west-has=K%0A--help',
      'The link\'s west-has="K\\n--help" holds a control character.'],
    ['#n=AQ92&s=J43&west-has=%0A--memory%0A4096',
      'The link\'s west-has="\\n--memory\\n4096" holds a control character.'],
    ['#n=AQ%0992&s=J43', 'The link\'s n="AQ\\t92" holds a control character.'],
    ['#n=AQ92&s=J43&start=south%00',
      'The link\'s start="south\\u0000" holds a control character.'],
    ['#n=AQ92&s=J43&mode=imp&contract=9Z&tricks=3',
      'The link\'s contract=9Z is not a contract such as 4S, 3NT, 6HX or 2CXX.'],
    ['#n=AQ92&s=J43&mode=imp&contract=4S&tricks=99',
      'The link\'s tricks=99 is not a number from 1 to 10.'],
    ['#n=AQT953&s=876&mode=imp&contract=4S&tricks=0',
      'The link\'s tricks=0 is not a number from 3 to 10.'],
    ['#n=AQ92&s=J43&kw=99', 'The link\'s kw=99 is not a number from 0 to 13.'],
    ['#n=AKQJT98&s=5&kw=13&ke=13', 'The link\'s ke=13 is not a number from 0 to 8.'],
    ['#n=AQ92&s=J43&kw=-1', 'The link\'s kw=-1 is not a number from 0 to 13.'],
    ['#n=AQ92&s=J43&memory=4096', 'The link\'s memory=4096 is not a number from 1 to 1536.'],
    ['#n=AQ92&s=J43&memory=0', 'The link\'s memory=0 is not a number from 1 to 1536.'],
    ['#n=AQ92&s=J43&mode=teams', 'The link\'s mode=teams is not matchpoint or imp.'],
    ['#n=AQ92&s=J43&mode=imp&contract=4S&vul=yes&tricks=3', 'The link\'s vul=yes is not 1 or 0.'],
    ['#n=AQ92&s=J43&contract=4S', 'The link\'s contract=4S needs mode=imp.'],
    ['#n=AQ92&s=J43&entries-north=10', 'The link\'s entries-north=10 is not a number from 0 to 9.'],
    ['#n=AQ92&s=J43&start=either', 'The link\'s start=either is not north or south.'],
    ['#n=AQ92&s=J43&memory=4&memory=4096', 'The link gives memory twice.'],
    ['#n=AQ92&s=J43&threads=64', 'The link has an unknown field: threads.'],
  ];
  for (const [fragment, message] of cases) {
    test(fragment, () => {
      assert.equal(problem.problemFromFragment(fragment).error, message);
    });
  }
});

describe('counts typed in the form held to the ranges of the choosers', () => {
  const cases = [
    // [north, south, what was typed, known West, known East, tricks]
    ['AQ92', 'J43', { knownWest: 20 }, 13, 0, 1],
    ['AKQJT98', '5', { knownWest: 13, knownEast: 13 }, 13, 8, 1],
    ['AQ92', 'J43', { knownWest: 1, knownEast: 13 }, 1, 13, 1],
    ['AQT953', '876', { mode: 'imp', level: 4, tricks: 0 }, 0, 0, 3],
    ['AQT953', '876', { mode: 'imp', level: 1, tricks: 9 }, 0, 0, 7],
  ];
  for (const [north, south, typed, west, east, tricks] of cases) {
    test(`${north} / ${south} ${JSON.stringify(typed)}`, () => {
      const clamped = problem.clampProblem({ ...problem.emptyProblem(), north, south, ...typed });
      assert.deepEqual([clamped.knownWest, clamped.knownEast, clamped.tricks],
                       [west, east, tricks]);
    });
  }
});
