// The page in a real browser: its figures and line letters against the batch
// command's JSON, entry by keyboard and by clicks, links and the back
// button, Cancel, the memory budget, and screenshots at desktop and phone
// width.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { appendFile, cp, mkdir, mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import {
  PAGE_DIR, SOURCE_DIR, analyseAfter, batchJson, openBrowser, openPage, tableText,
  waitForResults,
} from './harness.mjs';

const SHOTS = process.env.QUORVANE_WEB_SHOTS ?? join(SOURCE_DIR, 'build', 'web-screenshots');
const TOO_LARGE = 'Not enough memory for evaluating this suit combination. You may try a ' +
  'similar suit combination using more sequential cards in each hand.';

// ---- what the tables must hold, from the batch command's JSON --------------------

const ten = (cards) => (cards === '-' ? '\u2014' : cards.replace(/T/g, '10'));
const pct = (percent, decimals = 4) => `${percent.toFixed(decimals)}%`;
const letters = (lines) => lines.join(', ');

function expectedResults(json) {
  const rows = json.goals.map((g) => [String(g.goal), pct(g.percent), '', letters(g.lines)]);
  if (rows.length === 0) rows.push(['0', '100.0000%', '', 'A']);
  const max = (label) => [label, '', json.expectedTricks.tricks.toFixed(4),
    letters(json.expectedTricks.lines)];
  const special = json.specialBest;
  const label = json.mode === 'imp' ? 'imp-best' : 'mp-best';
  if (!special) {
    rows.push(max('max'));
  } else if (special.kind === 'set' &&
             letters(special.lines) === letters(json.expectedTricks.lines)) {
    rows.push(max(`max & ${label}`));
  } else {
    rows.push(max('max'));
    const text = special.kind === 'set' ? letters(special.lines)
      : special.kind === 'cycle' ? `does not exist: ${special.text}` : 'does not exist !!';
    rows.push([label, '', '', text]);
  }
  return rows;
}

const expectedGoalTable = (json) => json.lines.map((line) =>
  [line.letter, ...line.goals.map((g) => pct(g.percent)), line.expectedTricks.tricks.toFixed(4)]);

const expectedPayoffs = (json) => json.lines.map((line) => [line.letter,
  ...line.payoffs.map((p) => (json.mode === 'imp' ? p.imps.toFixed(4) : pct(p.percent, 2)))]);

const expectedLayouts = (json) => json.layoutClasses.map((c) => [ten(c.west), ten(c.east),
  pct(c.percent), ...c.tricks.map((t, i) => (t === null ? c.cells[i] : String(t)))]);

async function assertPageMatches(page, json) {
  assert.deepEqual(await tableText(page, 'results-table'), expectedResults(json), 'results table');
  assert.deepEqual(await tableText(page, 'goal-table'), expectedGoalTable(json), 'strategy x goal');
  if (json.specialBest) {
    assert.deepEqual(await tableText(page, 'payoff-table'), expectedPayoffs(json), 'payoffs');
  } else {
    assert.equal(await page.$('#payoff-table'), null);
  }
  assert.deepEqual(await tableText(page, 'layout-table'), expectedLayouts(json), 'layouts');
  const shownLines = await page.$$eval('.line-list [data-letter]',
    (all) => all.map((d) => d.dataset.letter));
  assert.deepEqual(shownLines, json.lines.map((line) => line.letter), 'lines');
}

// Opens the fragment and waits for its analysis.
async function analyseFragment(page, origin, fragment) {
  await page.goto(`${origin}/index.html${fragment}`);
  await waitForResults(page);
}

async function message(page) {
  return page.$eval('#message', (node) => node.textContent);
}

// ---- the tests ------------------------------------------------------------------

let session;
before(async () => {
  session = await openBrowser();
  await mkdir(SHOTS, { recursive: true });
});
after(async () => session?.close());

describe('the page shows the batch command\'s figures', () => {
  // [fragment, the batch command's arguments]
  const table = [
    ['#n=AQ92&s=J43', ['AQ92', 'J43']],
    ['#n=A963&s=KJ7', ['A963', 'KJ7']],
    ['#n=aqt953&s=876', ['AQT953', '876']],
    ['#n=AKJ10x&s=xxx&kw=4&ke=7', ['--known-west', '4', '--known-east', '7', 'AKJTx', 'xxx']],
    ['#n=KJ9x&s=A10xx&kw=2&ke=0', ['--known-west', '2', 'KJ9x', 'ATxx']],
    ['#n=AQT953&s=876&mode=matchpoint', ['--matchpoint', 'AQT953', '876']],
    ['#n=AJ8&s=KT&mode=matchpoint&ke=5', ['--matchpoint', '--known-east', '5', 'AJ8', 'KT']],
    ['#n=AQ64&s=J97&mode=matchpoint', ['--matchpoint', 'AQ64', 'J97']],
    ['#n=AQT953&s=876&mode=imp&contract=4SX&vul=1&tricks=5',
      ['--imp', '4SX', '--vulnerable', '--tricks', '5', 'AQT953', '876']],
    ['#n=AQ93&s=J86&mode=imp&contract=3NT&tricks=3',
      ['--imp', '3NT', '--tricks', '3', 'AQ93', 'J86']],
    ['#n=KT8&s=A9&mode=imp&contract=6HXX&tricks=4&kw=3',
      ['--imp', '6HXX', '--tricks', '4', '--known-west', '3', 'KT8', 'A9']],
    ['#n=-&s=AKQT9', ['-', 'AKQT9']],
    // Layout conditions and entries.
    ['#n=AQ92&s=J43&west-length=2-4', ['--west-length', '2-4', 'AQ92', 'J43']],
    ['#n=A963&s=KJ7&kw=2&west-length=odd',
      ['--known-west', '2', '--west-length', 'odd', 'A963', 'KJ7']],
    ['#n=AQT953&s=876&mode=matchpoint&east-has=K',
      ['--matchpoint', '--east-has', 'K', 'AQT953', '876']],
    ['#n=AQ2&s=543&entries-north=0&start=south',
      ['--entries-north', '0', '--start', 'south', 'AQ2', '543']],
    ['#n=KJ92&s=A543&mode=imp&contract=4S&tricks=3&west-has=Q&entries-south=1',
      ['--imp', '4S', '--tricks', '3', '--west-has', 'Q', '--entries-south', '1', 'KJ92', 'A543']],
    ['#n=AJ8&s=KT&mode=imp&contract=3NTX&vul=1&tricks=2&west-length=1,3,5&east-has=9' +
      '&entries-north=2',
      ['--imp', '3NX', '--vulnerable', '--tricks', '2', '--west-length', '1,3,5', '--east-has', '9',
        '--entries-north', '2', 'AJ8', 'KT']],
  ];
  for (const [fragment, args] of table) {
    test(fragment, async () => {
      const page = await openPage(session);
      try {
        const [json] = await Promise.all([batchJson(args),
          analyseFragment(page, session.origin, fragment)]);
        assert.equal(await message(page), '');
        await assertPageMatches(page, json);
        assert.deepEqual(page.pageErrors, []);
        assert.deepEqual(page.foreignRequests, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('entry', () => {
  test('typed with the keyboard only, Enter analyses', async () => {
    const page = await openPage(session);
    try {
      await page.goto(`${session.origin}/`);
      await page.focus('#north');
      await page.keyboard.type('aq92');
      // North's card row is one stop of Tab; the arrows move along it.
      await page.keyboard.press('Tab');
      const focused = () => page.evaluate(() =>
        document.activeElement.id || document.activeElement.getAttribute('aria-label'));
      assert.equal(await focused(), 'North ace');
      await page.keyboard.press('ArrowRight');
      assert.equal(await focused(), 'North king');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'south');
      await page.keyboard.type('j43');
      await page.keyboard.press('Enter');
      await waitForResults(page);
      assert.equal(await page.evaluate(() => location.hash), '#n=aq92&s=j43');
      await assertPageMatches(page, await batchJson(['AQ92', 'J43']));
    } finally {
      await page.close();
    }
  });

  test('card buttons: a click adds a card, another takes it out, a partner\'s card moves over',
    async () => {
      const page = await openPage(session);
      try {
        await page.goto(`${session.origin}/`);
        const click = (seat, card) =>
          page.click(`.hand[data-seat="${seat}"] button[data-card="${card}"]`);
        for (const card of ['A', 'Q', 'T', '2']) await click('north', card);
        for (const card of ['K', '4', '3']) await click('south', card);
        assert.equal(await page.$eval('#north', (n) => n.value), 'AQT2');
        await click('north', 'K'); // South's king goes to North
        assert.equal(await page.$eval('#north', (n) => n.value), 'AKQT2');
        assert.equal(await page.$eval('#south', (n) => n.value), '43');
        await click('north', 'K');
        await click('south', 'J');
        const pressed = await page.$$eval('.hand[data-seat="north"] button[aria-pressed="true"]',
          (all) => all.map((b) => b.textContent));
        assert.deepEqual(pressed, ['A', 'Q', '10', '2']);
        // Space on a focused card works as a click.
        await page.focus('.hand[data-seat="south"] button[data-card="9"]');
        await page.keyboard.press('Space');
        assert.equal(await page.$eval('#south', (n) => n.value), 'J943');
        await page.click('#analyse');
        await waitForResults(page);
        await assertPageMatches(page, await batchJson(['AQT2', 'J943']));
      } finally {
        await page.close();
      }
    });

  test('the interactive program\'s messages for hands it refuses', async () => {
    const page = await openPage(session);
    try {
      await page.goto(`${session.origin}/`);
      const cases = [
        ['AQ9', 'J', 'N/S need at least 5 cards in suit'],
        ['AKQJT9', '8765432', 'Defenders need at least one card'],
        ['AKQJT98765', '2', 'too many cards in North\'s hand: 10 (at most 9)'],
      ];
      for (const [north, south, text] of cases) {
        await page.$eval('#north', (n, v) => { n.value = v; }, north);
        await page.$eval('#south', (n, v) => { n.value = v; }, south);
        await page.click('#analyse');
        assert.equal(await message(page), text);
        assert.equal(await page.$eval('#results', (r) => r.hidden), true);
      }
    } finally {
      await page.close();
    }
  });

  test('the layout conditions and entries go into the link and the analysis', async () => {
    const page = await openPage(session);
    try {
      await page.goto(`${session.origin}/`);
      await page.waitForSelector('#conditions:not([hidden])');
      await page.type('#north', 'AQ92');
      await page.type('#south', 'J43');
      await page.type('#condition-west-length', '2-4');
      await page.type('#condition-east-has', 'k');
      await page.select('#condition-entries-south', '1');
      await page.select('#condition-start', 'north');
      await page.click('#analyse');
      await waitForResults(page);
      assert.equal(await page.evaluate(() => location.hash),
        '#n=AQ92&s=J43&west-length=2-4&east-has=k&entries-south=1&start=north');
      assert.equal(await message(page), '');
      await assertPageMatches(page, await batchJson(['--west-length', '2-4', '--east-has', 'K',
        '--entries-south', '1', '--start', 'north', 'AQ92', 'J43']));
      // The engine's own message for a condition it refuses.
      await page.$eval('#condition-west-length', (input) => { input.value = 'many'; });
      await analyseAfter(page, () => page.click('#analyse'));
      assert.match(await message(page), /west-length.*'many' is not a set of lengths/);
    } finally {
      await page.close();
    }
  });

  test('an IMP analysis offers the tricks needed that the contract allows', async () => {
    const page = await openPage(session);
    try {
      await page.goto(`${session.origin}/`);
      await page.type('#north', 'AQT953');
      await page.type('#south', '876');
      assert.equal(await page.$eval('#contract', (f) => f.hidden), true);
      await page.click('input[name="mode"][value="imp"]');
      assert.equal(await page.$eval('#contract', (f) => f.hidden), false);
      await page.select('#level', '4');
      const range = await page.$eval('#tricks', (t) => [t.min, t.max]);
      assert.deepEqual(range, ['3', '10']);
      await page.$eval('#tricks', (t) => { t.value = '1'; });
      await page.select('#denomination', 'S');
      await page.click('#analyse');
      await waitForResults(page);
      // Below the range the chooser shows its low end, as the program's does.
      assert.equal(await page.$eval('#tricks', (t) => t.value), '3');
      await assertPageMatches(page,
        await batchJson(['--imp', '4S', '--tricks', '3', 'AQT953', '876']));
    } finally {
      await page.close();
    }
  });
});

describe('lines in words and the walk', () => {
  test('a line\'s description opens from the keyboard with the engine\'s sentences', async () => {
    const page = await openPage(session);
    try {
      const [json] = await Promise.all([batchJson(['--explain', 'AQ92', 'J43']),
        analyseFragment(page, session.origin, '#n=AQ92&s=J43')]);
      await page.focus('#line-B summary');
      await page.keyboard.press('Enter');
      assert.equal(await page.$eval('#line-B', (d) => d.open), true);
      const texts = (selector) => page.$$eval(selector, (all) => all.map((n) => n.textContent));
      const sentences = await texts('#line-B .sentences li');
      const line = json.lines.find((l) => l.letter === 'B');
      assert.deepEqual(sentences, line.description.map((s) => `Trick ${s.trick}: ${s.text}`));
      const partings = await texts('#line-B .parting');
      assert.deepEqual(partings, line.partings.map((p) => p.text));
    } finally {
      await page.close();
    }
  });

  // Plays the defenders' cards in turn; gives the status that follows the
  // last (the end of a line may wait for the engine's count).
  async function walkCards(page, cards) {
    const status = () => page.$eval('#walk-status', (node) => node.textContent);
    let before = '';
    for (const card of cards) {
      before = await status();
      await page.click(`#walk-cards button[data-card="${card}"]`);
    }
    await page.waitForFunction((previous) => {
      const text = document.querySelector('#walk-status').textContent;
      return text !== previous && /Finished|Impossible|a card for/.test(text);
    }, {}, before);
    return status();
  }

  const possibleRows = (page) => page.$$eval('#layout-table tbody tr.possible', (rows) =>
    rows.map((row) => `${row.cells[0].textContent}/${row.cells[1].textContent}`));

  test('walk a line to the end, back one card and restart', async () => {
    const page = await openPage(session);
    try {
      await analyseFragment(page, session.origin, '#n=AQ92&s=J43');
      assert.equal(await page.$eval('#walk', (w) => w.hidden), false);
      assert.equal(await page.$eval('#walk-played', (p) => p.textContent), 'Play: 4');
      // East ducks the 9 holding the ten: the line takes a trick more than
      // against the best defence.
      const status = await walkCards(page, ['5', '6', 'K', 'T', '8', '7']);
      assert.equal(status, 'Finished: 1 more trick for declarer who takes 4 tricks');
      assert.equal(await page.$eval('#walk-note', (n) => n.textContent),
        'The defence gave a trick: best defence holds you to 3');
      assert.deepEqual(await possibleRows(page), ['Kxx/10xx']);
      assert.equal(await page.$eval('#walk-played', (p) => p.textContent),
        'Play: 4 5 9 6; 3 K A 10; 2 8 J 7');

      await page.click('#walk-back');
      assert.equal(await page.$eval('#walk-status', (n) => n.textContent),
        'Trick 3: a card for West');
      assert.equal(await page.$eval('#walk-note', (n) => n.hidden), true);
      await page.click('#walk-restart');
      assert.equal(await page.$eval('#walk-played', (p) => p.textContent), 'Play: 4');
      assert.equal((await possibleRows(page)).length, 20); // every class again
      assert.equal(await page.$eval('#walk-back', (b) => b.disabled), true);

      // West shows out at once: East's cards are known, the rest is counted.
      assert.equal(await walkCards(page, ['-']),
        'Finished: 2 more tricks for declarer who takes 2 tricks');
      assert.deepEqual(await possibleRows(page), ['\u2014/K10xxxx']);
      assert.equal(await page.$eval('#walk-note', (n) => n.hidden), true);
    } finally {
      await page.close();
    }
  });

  test('a defence no layout allows is refused, and back one card undoes it', async () => {
    const page = await openPage(session);
    try {
      // West's thirteen cards are known from the other suits: he has none of this one.
      await analyseFragment(page, session.origin, '#n=AQ92&s=J43&kw=13');
      assert.equal(await walkCards(page, ['5']), 'Impossible defence: probability of this ' +
        'defence is zero. Go back one card for another defence.');
      assert.deepEqual(await possibleRows(page), []);
      assert.equal(await page.$$eval('#walk-cards button', (all) => all.length), 0);
      await page.click('#walk-back');
      assert.equal(await page.$eval('#walk-status', (n) => n.textContent),
        'Trick 1: a card for West');
      assert.ok((await walkCards(page, ['-'])).startsWith('Finished'));
    } finally {
      await page.close();
    }
  });

  // Against any defence a line takes at least its tricks against the best
  // defence on every layout the cards played leave: the walk's count may
  // never fall below the layout table's.
  for (const [fragment, pick] of [['#n=AQ92&s=J43', 'lowest'], ['#n=AQ92&s=J43', 'highest'],
    ['#n=A963&s=KJ7', 'lowest'], ['#n=KJ92&s=A543', 'highest'],
    ['#n=AQ2&s=543&entries-north=1&entries-south=0&start=north', 'lowest'],
    ['#n=AQ92&s=J43&entries-south=1&west-length=2-5', 'highest']]) {
    test(`${fragment}: every line against the ${pick} cards takes no fewer tricks than the table`,
      async () => {
        const page = await openPage(session);
        try {
          await analyseFragment(page, session.origin, fragment);
          const letters = await page.$$eval('#walk-line option', (all) => all.map((o) => o.value));
          for (const [index, letter] of letters.entries()) {
            await page.select('#walk-line', letter);
            let status = '';
            for (let step = 0; step < 30; ++step) {
              status = await page.$eval('#walk-status', (node) => node.textContent);
              if (!status.includes('a card for')) break;
              const cards = await page.$$eval('#walk-cards button',
                (all) => all.map((b) => b.dataset.card));
              const real = cards.filter((c) => c !== '-');
              const card = real.length === 0 ? '-' : pick === 'lowest' ? real.at(-1) : real[0];
              const before = await page.$eval('#walk-played', (p) => p.textContent);
              await page.click(`#walk-cards button[data-card="${card}"]`);
              await page.waitForFunction((played) =>
                document.querySelector('#walk-played').textContent !== played, {}, before);
            }
            await page.waitForFunction(() => document.querySelector('#walk-status').textContent
              .startsWith('Finished'));
            status = await page.$eval('#walk-status', (node) => node.textContent);
            const total = Number(/(\d+) tricks?(?: for declarer)?$/
              .exec(status.replace(/who takes /, ''))[1]);
            const best = await page.$$eval('#layout-table tbody tr.possible',
              (rows, column) => rows.map((row) => row.cells[column].textContent), 3 + index);
            for (const cell of best) {
              if (!/^\d+$/.test(cell)) continue;
              assert.ok(total >= Number(cell), `${letter}: ${status}; ${cell}`);
            }
          }
        } finally {
          await page.close();
        }
      });
  }
});

describe('free play', () => {
  // The figures under the buttons of the turn, as the page shows them.
  const shownChoices = (page) => page.$$eval('#walk-cards button', (all) => all.map((b) => ({
    hand: b.dataset.hand, card: b.dataset.card,
    figure: b.querySelector('.figure').textContent, best: b.classList.contains('best'),
  })));

  // The same from the batch command's choices after the play `after`.
  async function expectedChoices(args, after, goal = 0) {
    const json = await batchJson(['--choices', ...(after ? ['--after', after] : []), ...args]);
    return json.choices.map((c) => {
      const figure = goal === 'tricks' ? c.expectedTricks : c.goals[goal];
      return {
        hand: c.hand, card: c.card === '10' ? 'T' : c.card, best: figure.best,
        figure: goal === 'tricks' ? figure.tricks.toFixed(4) : `${figure.percent.toFixed(4)}%`,
      };
    });
  }

  // Clicks the card (none: only waits) and waits for the figures of the
  // next turn, or the end.
  async function playCard(page, hand, card) {
    const before = await page.$eval('#walk-played', (p) => p.textContent);
    if (card) {
      await page.click(`#walk-cards button[data-hand="${hand}"][data-card="${card}"]`);
    }
    await page.waitForFunction((previous) =>
      (document.querySelector('#walk-played').textContent !== previous || previous === '') &&
      /a card for|Finished/.test(document.querySelector('#walk-status').textContent),
    { polling: 50, timeout: 60_000 }, card ? before : '');
  }

  const percent = (text) => Number(text.replace('%', ''));
  const largest = (choices) => Math.max(...choices.map((c) => percent(c.figure)));
  const figureOf = (choices, hand, card) =>
    choices.find((c) => c.hand === hand && c.card === card).figure;

  test('AQ2 opposite 543: each card\'s figure, the best marked, turn by turn, and back',
    async () => {
      const args = ['AQ2', '543'];
      const page = await openPage(session);
      try {
        await analyseFragment(page, session.origin, '#n=AQ2&s=543');
        const tableBest = (await tableText(page, 'results-table'))[0][1];
        await page.click('#walk-free');
        await playCard(page);
        assert.equal(await page.$eval('#walk-played', (p) => p.textContent), 'Play: \u2014');
        // The first card: the queen from North 0%, a low card from South
        // the finesse's chance; the best marked are the results table's best.
        let shown = await shownChoices(page);
        assert.deepEqual(shown, await expectedChoices(args, ''));
        assert.equal(figureOf(shown, 'North', 'Q'), '0.0000%');
        assert.equal(figureOf(shown, 'South', '3'), tableBest);
        assert.deepEqual(shown.filter((c) => c.best).map((c) => c.figure),
          shown.filter((c) => c.figure === tableBest).map(() => tableBest));
        assert.equal(largest(shown), percent(tableBest));

        // Low to the queen, East wins the king: at each turn the figures of
        // the engine, and at declarer's the largest is that of the card that
        // led there.
        const play = [['South', '3'], ['West', '6'], ['North', 'Q'], ['East', 'K']];
        let after = '';
        for (const [hand, card] of play) {
          const led = figureOf(shown, hand, card);
          await playCard(page, hand, card);
          after = `${after} ${card}`.trim();
          shown = await shownChoices(page);
          assert.deepEqual(shown, await expectedChoices(args, after), after);
          if (hand === 'West' || hand === 'East') assert.equal(largest(shown), percent(led), after);
        }
        assert.match(await page.$eval('#walk-status', (s) => s.textContent),
          /^Trick 1 for East\. Trick 2: a card for North or South/);
        // The keyboard's focus has moved on to the new turn's best card.
        assert.equal(await page.evaluate(() =>
          document.activeElement.matches('#walk-cards button.best')), true);

        // The expected tricks instead of the goal's chance.
        await page.select('#walk-goal', 'tricks');
        assert.deepEqual(await shownChoices(page), await expectedChoices(args, after, 'tricks'));
        await page.select('#walk-goal', '0');

        // Backspace takes back East's king; the back button the queen.
        await page.keyboard.press('Backspace');
        await playCard(page);
        assert.deepEqual(await shownChoices(page), await expectedChoices(args, '3 6 Q'));
        assert.equal(await page.$eval('#walk-played', (p) => p.textContent), 'Play: 3 6 Q');
        await page.click('#walk-back');
        await playCard(page);
        assert.deepEqual(await shownChoices(page), await expectedChoices(args, '3 6'));

        // East shows out under the ace: West's king is known, and the suit
        // is over with two tricks.
        await playCard(page, 'North', 'A');
        await playCard(page, 'East', '-');
        assert.equal(await page.$eval('#walk-status', (s) => s.textContent),
          'Finished: 2 tricks for declarer');
        assert.equal(await page.$$eval('#walk-cards button', (all) => all.length), 0);
        assert.deepEqual(await page.$$eval('#layout-table tbody tr.possible',
          (rows) => rows.map((row) => row.cells[1].textContent)), ['\u2014']);

        // Back to the line's own walk, as it was: low from North first.
        await page.click('#walk-free');
        assert.equal(await page.$eval('#walk-played', (p) => p.textContent), 'Play: 2');
        assert.equal(await page.$eval('#walk-status', (s) => s.textContent),
          'Trick 1: a card for East');
        assert.equal(await page.$$eval('#walk-cards .figure', (all) => all.length), 0);
      } finally {
        await page.close();
      }
    });

  test('a defender is offered only the cards some layout still allows', async () => {
    const page = await openPage(session);
    try {
      // West's thirteen cards are known from the other suits: he has none of this one.
      await analyseFragment(page, session.origin, '#n=AQ92&s=J43&kw=13');
      await page.click('#walk-free');
      await playCard(page);
      await playCard(page, 'South', '3');
      const shown = await shownChoices(page);
      assert.deepEqual(shown.map((c) => `${c.hand} ${c.card}`), ['West -']);
      assert.deepEqual(shown, await expectedChoices(['--known-west', '13', 'AQ92', 'J43'], '3'));
    } finally {
      await page.close();
    }
  });
});

describe('links and history', () => {
  test('a link runs its analysis at once; back goes to the previous problem', async () => {
    const page = await openPage(session);
    try {
      await analyseFragment(page, session.origin, '#n=AQ92&s=J43');
      await page.$eval('#north', (n) => { n.value = 'AQT953'; });
      await page.$eval('#south', (n) => { n.value = '876'; });
      await page.click('input[name="mode"][value="matchpoint"]');
      await analyseAfter(page, () => page.click('#analyse'));
      assert.equal(await page.evaluate(() => location.hash), '#n=AQT953&s=876&mode=matchpoint');
      await assertPageMatches(page, await batchJson(['--matchpoint', 'AQT953', '876']));
      await page.goBack();
      await page.waitForFunction(() => document.querySelector('#results').dataset.fragment ===
        '#n=AQ92&s=J43');
      assert.equal(await page.$eval('#north', (n) => n.value), 'AQ92');
      assert.equal(await page.$eval('input[name="mode"]:checked', (r) => r.value), 'standard');
      await assertPageMatches(page, await batchJson(['AQ92', 'J43']));
    } finally {
      await page.close();
    }
  });
});

describe('links the page cannot have written', () => {
  // [fragment, the start of the message]
  const table = [
    ['#n=AQ92&s=J43&west-has=K%0A--help', 'The link\'s west-has="K\\n--help"'],
    ['#n=AQ92&s=J43&west-has=%0A--memory%0A4096', 'The link\'s west-has="\\n--memory'],
    ['#n=AQ92&s=J43&mode=imp&contract=9Z&tricks=3', 'The link\'s contract=9Z'],
    ['#n=AQ92&s=J43&mode=imp&contract=4S&tricks=99', 'The link\'s tricks=99'],
    ['#n=AQ92&s=J43&kw=99', 'The link\'s kw=99'],
    ['#n=AQ92&s=J43&memory=4096', 'The link\'s memory=4096'],
  ];
  for (const [fragment, start] of table) {
    test(`${fragment}: a message names the value, and nothing is analysed`, async () => {
      const page = await openPage(session);
      try {
        await analyseFragment(page, session.origin, fragment);
        assert.ok((await message(page)).startsWith(start), await message(page));
        assert.equal(await page.$eval('#results', (r) => r.hidden), true);
        assert.deepEqual(page.pageErrors, []);
      } finally {
        await page.close();
      }
    });
  }

  // The engine's side: whatever a value holds, it stays one argument.
  test('a value with line ends in it reaches the engine as one argument', async () => {
    const page = await openPage(session);
    try {
      await page.goto(`${session.origin}/`);
      // [West's cards, the message]
      const values = [
        ['K\n--help', /--west-has: unknown character '\\x0a'/],
        ['\n--memory\n4096', /--west-has: unknown character '\\x0a'/],
        ['K\n--memory=4096', /--west-has: unknown character '\\x0a'/],
        // A C string would end at the NUL, and the rest be lost unseen.
        ['K\0--help', /NUL character in the argument "K\\u0000--help"/],
      ];
      const answers = await page.evaluate(async (texts) => {
        const { EngineClient } = await import('./engine-client.js');
        const client = new EngineClient();
        await client.ready;
        const answers = [];
        for (const value of texts) {
          answers.push(await client.analyse(['--west-has', value, 'AQ92', 'J43']));
        }
        return answers;
      }, values.map(([value]) => value));
      for (const [index, { status, text }] of answers.entries()) {
        assert.equal(status, 2, text.slice(0, 200));
        assert.match(text, values[index][1]);
      }
    } finally {
      await page.close();
    }
  });
});

describe('long and large analyses', () => {
  test('Cancel ends the analysis, and the next one runs', async () => {
    const page = await openPage(session);
    try {
      // Some seconds of work, so that the click comes while it runs.
      await page.goto(`${session.origin}/#n=6&s=KJ94`);
      await page.waitForSelector('#progress:not([hidden])');
      await page.click('#cancel');
      // The worker's end reaches the page a moment after the click.
      await page.waitForFunction(() => document.querySelector('#message').textContent !== '');
      assert.equal(await message(page), 'Analysis cancelled.');
      assert.equal(await page.$eval('#progress', (p) => p.hidden), true);
      await analyseAfter(page, () => page.evaluate(() => { location.hash = '#n=AQ92&s=J43'; }));
      await assertPageMatches(page, await batchJson(['AQ92', 'J43']));
    } finally {
      await page.close();
    }
  });

  test('a combination above the memory budget gets the budget\'s message', async () => {
    const page = await openPage(session);
    try {
      // Neither every line of 6 - KJ94 nor its best lines fit in 4 MiB.
      await analyseFragment(page, session.origin, '#n=6&s=KJ94&memory=4');
      assert.equal(await message(page), TOO_LARGE);
      assert.equal(await page.$eval('#results', (r) => r.hidden), true);
    } finally {
      await page.close();
    }
  });
});

describe('offline', () => {
  test('once loaded, the page loads and analyses without the network', async () => {
    const page = await openPage(session);
    try {
      await analyseFragment(page, session.origin, '#n=AQ92&s=J43');
      // The first visit's page stays with the network; the next is the
      // service worker's.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.setOfflineMode(true);
      await page.goto(`${session.origin}/index.html#n=AQT953&s=876`);
      await waitForResults(page);
      await assertPageMatches(page, await batchJson(['AQT953', '876']));
    } finally {
      await page.setOfflineMode(false);
      await page.close();
    }
  });
});

// A host in the middle of an update: it serves the files of a folder, and
// breaks off halfway through the body of those named in `cut`.
async function startHost(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.svg': 'image/svg+xml', '.wasm': 'application/wasm' };
  const cut = new Set();
  const server = createServer(async (request, response) => {
    const name = new URL(request.url, 'http://host').pathname.slice(1) || 'index.html';
    let body;
    try {
      body = await readFile(join(root, name));
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(name)] ?? 'text/plain',
      'Content-Length': body.length, 'Cache-Control': 'no-cache' });
    if (!cut.has(name)) {
      response.end(body);
      return;
    }
    response.write(body.subarray(0, body.length >> 1));
    response.destroy();
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { cut, origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(done)) };
}

describe('updates', () => {
  // Waits until the service worker's update check is over and gives what
  // became of the new worker: 'none' when there was none to install.
  const updateOutcome = (page) => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing ?? registration.waiting;
    if (!worker) return 'none';
    await new Promise((done) => {
      const settled = () => ['redundant', 'activated'].includes(worker.state);
      if (settled()) done();
      worker.addEventListener('statechange', () => settled() && done());
    });
    return worker.state;
  });
  const build = (page) => page.evaluate(() => document.documentElement.dataset.build ?? 'A');
  // The service worker of the build in the folder, as `make web` writes it.
  const stamp = async (root) => {
    const names = (await readdir(root)).filter((name) => name !== 'service-worker.js');
    const project = await readFile(join(SOURCE_DIR, 'CMakeLists.txt'), 'utf8');
    const version = /project\(Quorvane VERSION (\S+)/.exec(project)[1];
    await promisify(execFile)(process.execPath, [join(SOURCE_DIR, 'web', 'stamp.mjs'),
      join(SOURCE_DIR, 'web', 'page', 'service-worker.js'), root, version, ...names]);
  };

  test('a new build is used whole once all of it is there, never beside the old one',
    async () => {
      const root = await mkdtemp(join(tmpdir(), 'quorvane-host-'));
      await cp(PAGE_DIR, root, { recursive: true });
      const host = await startHost(root);
      const page = await openPage(session);
      try {
        await page.goto(`${host.origin}/index.html#n=AQ92&s=J43`);
        await waitForResults(page);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.reload();
        await waitForResults(page);
        assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);

        // Build B: another page, and the engine's downloads break off.
        await appendFile(join(root, 'main.js'),
          "\ndocument.documentElement.dataset.build = 'B';\n");
        await appendFile(join(root, 'quorvane-engine.js'), '\n// build B\n');
        await stamp(root);
        host.cut.add('quorvane-engine.js').add('quorvane-engine.wasm');
        assert.equal(await updateOutcome(page), 'redundant');
        await page.evaluate(() => { location.hash = '#n=AQT953&s=876'; });
        await page.reload();
        await waitForResults(page);
        assert.equal(await build(page), 'A', 'the page of build B ran on the engine of build A');
        assert.equal(await message(page), '');
        await assertPageMatches(page, await batchJson(['AQT953', '876']));

        // The whole of build B can be had: it takes over, and the page
        // reloads on it.
        host.cut.clear();
        page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()))
          .catch(() => {}); // the page reloads meanwhile
        await page.waitForFunction(() => document.documentElement.dataset.build === 'B',
          { timeout: 60_000 });
        await waitForResults(page);
        await assertPageMatches(page, await batchJson(['AQT953', '876']));
        const kept = await page.evaluate(() => caches.keys());
        assert.equal(kept.length, 1, kept.join(', '));
      } finally {
        await page.close();
        await host.close();
        await rm(root, { recursive: true, force: true });
      }
    });

  test('an engine of another version than the page is refused with a message', async () => {
    const page = await openPage(session);
    try {
      // The page's files straight from the server, one of them an old one.
      await page.setBypassServiceWorker(true);
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (new URL(request.url()).pathname === '/version.js') {
          request.respond({ contentType: 'text/javascript',
            body: "export const PAGE_VERSION = '0.9.0';\n" });
        } else {
          request.continue();
        }
      });
      await analyseFragment(page, session.origin, '#n=AQ92&s=J43');
      assert.match(await message(page),
        /^This page is version 0\.9\.0 but its engine is version \d+\.\d+\.\d+: reload/);
      assert.equal(await page.$eval('#results', (r) => r.hidden), true);
    } finally {
      await page.close();
    }
  });
});

describe('widths', () => {
  const widths = [
    ['desktop', { width: 1280, height: 900 }],
    ['phone', { width: 360, height: 740, mobile: true }],
  ];
  for (const [name, viewport] of widths) {
    test(`${name}: nothing wider than the screen but the scrolling tables`, async () => {
      const page = await openPage(session, viewport);
      try {
        await analyseFragment(page, session.origin,
          '#n=AQT953&s=876&mode=imp&contract=4SX&vul=1&tricks=5');
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth -
          document.documentElement.clientWidth);
        assert.equal(overflow, 0);
        await page.screenshot({ path: join(SHOTS, `page-${name}.png`), fullPage: true });
      } finally {
        await page.close();
      }
    });
  }
});
