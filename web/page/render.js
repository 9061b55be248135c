// The result tables of one analysis, built from the engine's JSON object as
// plain HTML tables: text a reader can copy, headings that say what the
// numbers are.
import {
  SUIT_SYMBOL, cardText, cardsName, cardsText, contractDisplay, impsText, linesText,
  percentText, tricksText,
} from './format.js';

export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === false || value === null || value === undefined) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(typeof child === 'string' ? document.createTextNode(child) : child);
  }
  return node;
}

function headRow(cells) {
  return el('tr', {}, cells.map((cell) =>
    typeof cell === 'string' ? el('th', { scope: 'col' }, cell) : cell));
}

// A table under a heading with its name, and a note on what its numbers are
// that screen readers read with it. The wrapper scrolls a wide table on a
// narrow screen, and takes the keyboard's focus for that.
function table(id, caption, note, head, rows, className = '') {
  return el('div', { class: 'table-block' },
    el('h3', { 'aria-hidden': 'true' }, caption),
    el('p', { class: 'table-note', id: `${id}-note` }, note),
    el('div', { class: 'table-wrap', role: 'region', 'aria-labelledby': `${id}-caption`,
                tabindex: '0' },
      el('table', { id, class: className, 'aria-describedby': `${id}-note` },
        el('caption', { id: `${id}-caption`, class: 'visually-hidden' }, caption),
        el('thead', {}, head),
        el('tbody', {}, rows))));
}

const SPECIAL_LABEL = { matchpoint: 'mp-best', imp: 'imp-best' };

function sameLetters(a, b) {
  return a.length === b.length && a.every((letter, i) => letter === b[i]);
}

// The results table: each goal's best chance and lines, the most expected
// tricks, and in the matchpoint and IMP analyses the lines no other beats.
export function resultsTable(result) {
  const rows = [];
  const goalRow = (goal, percent, lines) => el('tr', { class: 'goal-row' },
    el('th', { scope: 'row' }, String(goal)),
    el('td', { class: 'num' }, percentText(percent)),
    el('td', { class: 'num' }),
    el('td', { class: 'lines' }, linesText(lines)));
  for (const goal of result.goals) rows.push(goalRow(goal.goal, goal.percent, goal.lines));
  if (result.goals.length === 0) rows.push(goalRow(0, 100, ['A']));

  const expected = result.expectedTricks;
  const special = result.specialBest;
  const label = SPECIAL_LABEL[result.mode];
  const maxRow = (name) => el('tr', { class: 'max-row' },
    el('th', { scope: 'row' }, name),
    el('td', { class: 'num' }),
    el('td', { class: 'num' }, tricksText(expected.tricks)),
    el('td', { class: 'lines' }, linesText(expected.lines)));
  if (!special) {
    rows.push(maxRow('max'));
  } else if (special.kind === 'set' && sameLetters(special.lines, expected.lines)) {
    rows.push(maxRow(`max & ${label}`));
  } else {
    rows.push(maxRow('max'));
    let text;
    if (special.kind === 'set') text = linesText(special.lines);
    else if (special.kind === 'cycle') text = `does not exist: ${special.text}`;
    else text = 'does not exist !!';
    rows.push(el('tr', { class: 'special-row' },
      el('th', { scope: 'row' }, label),
      el('td', { class: 'num' }), el('td', { class: 'num' }),
      el('td', { class: 'lines' }, text)));
  }
  return table('results-table', 'Best results',
    'For each goal (at least that many tricks from the suit) the best chance of ' +
    'any line and the lines that have it; "max": the most tricks on average',
    headRow(['Goal', 'Best chance', 'Expected tricks', 'Lines']), rows);
}

// Every line's chance of each goal and its expected tricks.
export function strategyGoalTable(result) {
  const goals = result.goals.map((g) => g.goal);
  const head = headRow(['Line', ...goals.map((g) => `${g}+ tricks`), 'max']);
  const rows = result.lines.map((line) => el('tr', {},
    el('th', { scope: 'row' }, line.letter),
    line.goals.map((g) => el('td', { class: 'num' }, percentText(g.percent))),
    el('td', { class: 'num' }, tricksText(line.expectedTricks.tricks))));
  return table('goal-table', 'Strategy x goal',
    'The chance of each line of taking at least the tricks of each goal, ' +
    'and its expected tricks', head, rows);
}

// The payoff of each line (row) against each other line (column).
export function payoffTable(result) {
  if (!result.specialBest) return null;
  const imp = result.mode === 'imp';
  const letters = result.lines.map((line) => line.letter);
  const head = headRow([el('th', { scope: 'col' }, 'Line'),
    ...letters.map((l) => el('th', { scope: 'col' }, `vs ${l}`))]);
  const rows = result.lines.map((line) => el('tr', {},
    el('th', { scope: 'row' }, line.letter),
    line.payoffs.map((p) => el('td', { class: 'num' },
      imp ? impsText(p.imps) : percentText(p.percent, 2)))));
  const caption = imp
    ? 'The IMPs per deal that the row\u2019s line gains against the column\u2019s line'
    : 'How much more often, in percent of the deals, the row\u2019s line takes ' +
      'more tricks than the column\u2019s line than the reverse';
  return table('payoff-table', 'Payoff table', caption, head, rows);
}

// Every class of the defenders' layouts with its chance and each line's
// tricks; the rows get the class's index so that the walk can mark them.
export function layoutTable(result) {
  const letters = result.lines.map((line) => line.letter);
  const head = headRow(['West', 'East', 'Chance', ...letters.map((l) => `Line ${l}`)]);
  const rows = result.layoutClasses.map((layout, index) => el('tr', { 'data-class': index },
    el('td', { class: 'cards', 'aria-label': `West ${cardsName(layout.west)}` },
      cardsText(layout.west)),
    el('td', { class: 'cards', 'aria-label': `East ${cardsName(layout.east)}` },
      cardsText(layout.east)),
    el('td', { class: 'num' }, percentText(layout.percent)),
    layout.tricks.map((tricks, i) => el('td', {
      class: 'num',
      title: tricks === null ? cellMeaning(layout.cells[i]) : null,
    }, tricks === null ? layout.cells[i] : String(tricks)))));
  return table('layout-table', 'Layouts',
    'Every class of the defenders\u2019 cards (x a small card), its chance, and the ' +
    'tricks each line takes on it', head, rows, 'layouts');
}

function cellMeaning(cell) {
  return cell === '.' ? 'no layout of this class in the line'
    : 'the tricks differ within the class';
}

// The problem as the results speak of it: the hands, the counts, the contract.
export function problemSummary(result) {
  const parts = [
    `North ${SUIT_SYMBOL} ${cardsText(result.north)}`,
    `South ${SUIT_SYMBOL} ${cardsText(result.south)}`,
  ];
  if (result.knownWest || result.knownEast) {
    parts.push(`known cards West ${result.knownWest}, East ${result.knownEast}`);
  }
  const conditions = result.conditions;
  if (conditions) {
    if (conditions.westLengths) {
      parts.push(`West holds ${conditions.westLengths.join(' or ')} cards`);
    }
    if (conditions.westHas && conditions.westHas !== '-') {
      parts.push(`West has ${cardsText(conditions.westHas)}`);
    }
    if (conditions.eastHas && conditions.eastHas !== '-') {
      parts.push(`East has ${cardsText(conditions.eastHas)}`);
    }
  }
  const entries = result.entries;
  if (entries) {
    const count = (n) => (n === null ? 'unlimited' : String(n));
    const start = { north: ', starting in North', south: ', starting in South' }[entries.start];
    parts.push(`entries North ${count(entries.north)}, South ${count(entries.south)}` +
               (start ?? ''));
  }
  if (result.mode === 'matchpoint') parts.push('matchpoint analysis');
  if (result.mode === 'imp') {
    parts.push(`IMP analysis, ${contractDisplay(result.contract)}, ` +
               `${result.tricksNeeded} tricks needed`);
  }
  return parts.join(' \u00b7 ');
}

// Each line: its first card, expected tricks and, where the engine tells
// it, its description in words, to be opened.
export function lineList(result) {
  return el('div', { class: 'line-list' }, result.lines.map((line) => {
    const heading = [
      el('span', { class: 'letter' }, `Line ${line.letter}`),
      ` leads the ${cardText(line.firstCard)} first; ${tricksText(line.expectedTricks.tricks)}` +
      ' tricks on average',
    ];
    if (!Array.isArray(line.description) || line.description.length === 0) {
      return el('div',
        { class: 'line-item', id: `line-${line.letter}`, 'data-letter': line.letter }, heading);
    }
    // Each later trick one step in, so that a sentence's "if" stands under
    // the trick it answers.
    const sentences = el('ul', { class: 'sentences' }, line.description.map((sentence) =>
      el('li', { 'data-depth': Math.min(sentence.trick, 8), 'data-trick': sentence.trick },
        el('span', { class: 'trick' }, `Trick ${sentence.trick}: `), tenAsTen(sentence.text))));
    const partings = (line.partings ?? []).map((parting) => el('p', { class: 'parting' },
      tenAsTen(parting.text)));
    return el('details', { id: `line-${line.letter}`, 'data-letter': line.letter },
      el('summary', {}, heading), el('div', { class: 'description' }, sentences, partings));
  }));
}

// The engine writes the ten as T in its sentences' card texts.
function tenAsTen(text) {
  return text.replace(/\bT\b/g, '10');
}
