// The state of a walk through one line's play tree: the line plays
// declarer's cards, the defenders' cards are chosen one at a time. A walk is
// its list of chosen defenders' cards, replayed from the start, so that
// going back one card is dropping the last. No DOM here.
import { RANKS } from './problem.js';

export const SEATS = ['North', 'East', 'South', 'West'];
const NEXT_SEAT = { North: 'East', East: 'South', South: 'West', West: 'North' };

const higher = (a, b) => RANKS.indexOf(a) < RANKS.indexOf(b);

// The defenders' cards of the analysis and those of them the layout table
// calls small (x): the ones it never names.
export function unknownCards(result) {
  const declarer = result.north.replace('-', '') + result.south.replace('-', '');
  const unknown = [...RANKS].filter((card) => !declarer.includes(card)).join('');
  const named = new Set();
  for (const layout of result.layoutClasses) {
    for (const card of layout.west + layout.east) if (card !== 'x' && card !== '-') named.add(card);
  }
  return { unknown, small: [...unknown].filter((card) => !named.has(card)).join('') };
}

function classHand(text) {
  const hand = text === '-' ? '' : text;
  return { named: hand.replace(/x/g, ''), small: (hand.match(/x/g) ?? []).length };
}

// The cards played so far and what they tell: the hands left, the
// defenders' cards, the tricks, the layouts still possible. A walk replays
// its cards from the start on a fresh state, so going back a card is
// dropping the last.
class PlayState {
  constructor(result) {
    this.result = result;
    const { unknown, small } = unknownCards(result);
    this.unknownCards = unknown;
    this.smallCards = small;
    this.classes = result.layoutClasses.map((layout) => ({
      west: classHand(layout.west), east: classHand(layout.east), possible: layout.numerator > 0,
    }));
  }

  resetPlay() {
    this.hands = {
      North: this.result.north === '-' ? '' : this.result.north,
      South: this.result.south === '-' ? '' : this.result.south,
    };
    this.outstanding = this.unknownCards; // defenders' cards not yet played
    this.played = { West: '', East: '' }; // their cards so far, in order
    this.showedOut = { West: false, East: false };
    this.lengthAtShowOut = { West: 0, East: 0 };
    this.trick = []; // [{ seat, card }] of the trick in progress
    this.tricks = []; // [{ cards, winner }] done
    this.history = []; // every card in the order of play: { seat, card, trick }
  }

  addToTrick(seat, card) {
    this.trick.push({ seat, card });
    this.history.push({ seat, card, trick: this.tricks.length + 1 });
    if (this.trick.length === 4) {
      this.tricks.push({ cards: this.trick, winner: trickWinner(this.trick) });
      this.trick = [];
    }
  }

  playDefender(seat, card) {
    if (card === '-') {
      this.showedOut[seat] = true;
      this.lengthAtShowOut[seat] = this.played[seat].length;
    } else {
      this.outstanding = this.outstanding.replace(card, '');
      this.played[seat] += card;
    }
    this.addToTrick(seat, card);
  }

  // The classes of the layout table that the cards played so far allow, of
  // those with a chance at all (the known cards can leave a class none).
  consistentClasses() {
    const isSmall = (card) => this.smallCards.includes(card);
    const smallPlayed = (seat) => [...this.played[seat]].filter(isSmall).length;
    const namedPlayed = (seat) => [...this.played[seat]].filter((card) => !isSmall(card));
    const fits = (hand, seat) => {
      if (namedPlayed(seat).some((card) => !hand.named.includes(card))) return false;
      if (smallPlayed(seat) > hand.small) return false;
      if (this.showedOut[seat] && hand.named.length + hand.small !== this.lengthAtShowOut[seat]) {
        return false;
      }
      return true;
    };
    const indices = [];
    this.classes.forEach((layout, index) => {
      if (layout.possible && fits(layout.west, 'West') && fits(layout.east, 'East')) {
        indices.push(index);
      }
    });
    return indices;
  }

  tricksForDeclarer() {
    return this.tricks.filter((t) => t.winner === 'North' || t.winner === 'South').length;
  }
}

export class Walk extends PlayState {
  constructor(result, line) {
    super(result);
    this.line = line;
    this.choices = [];
    this.replay();
  }

  // ---- replaying the choices --------------------------------------------------

  replay() {
    this.resetPlay();
    this.step = this.line.playTree;
    this.finished = false;
    this.impossible = false;
    this.playDeclarer(this.step);
    for (const card of this.choices) this.applyDefence(card);
  }

  playDeclarer(step) {
    if (!step) return;
    const seat = step.seat;
    if (step.card !== '-') this.hands[seat] = this.hands[seat].replace(step.card, '');
    this.addToTrick(seat, step.card);
    this.toPlay = step.defender || NEXT_SEAT[seat];
  }

  applyDefence(card) {
    const seat = this.toPlay;
    // The tree names the cards of the defence it was built on; a card the
    // line treats alike with one of them takes the same branch.
    const branch = this.step?.branches.find((b) =>
      [...b.cards].some((treeCard) => this.sameForDefenders(treeCard, card)));
    this.playDefender(seat, card);
    if (this.consistentClasses().length === 0) {
      this.impossible = true;
      return;
    }
    if (branch) {
      this.step = branch.reply;
      this.playDeclarer(this.step);
    } else {
      this.finished = true;
      this.step = null;
    }
  }

  // Two defenders' cards are one choice when no card of North-South lies
  // between them, or when both are small cards.
  sameForDefenders(a, b) {
    if (a === b) return true;
    if (a === '-' || b === '-') return false;
    let high = higher(a, b) ? a : b;
    const low = high === a ? b : a;
    const declarer = this.result.north + this.result.south;
    while (high !== low && !declarer.includes(RANKS[RANKS.indexOf(high) + 1])) {
      high = RANKS[RANKS.indexOf(high) + 1];
    }
    return high === low || this.smallCards.includes(high);
  }

  // ---- what the page asks -----------------------------------------------------------

  // The cards the defender to play may still hold, highest first, and
  // whether he may show out (not once his partner has).
  defenceChoices() {
    if (this.finished || this.impossible) return { cards: '', showOut: false };
    const seat = this.toPlay;
    const partner = seat === 'West' ? 'East' : 'West';
    if (this.showedOut[seat]) return { cards: '', showOut: true };
    return { cards: this.outstanding, showOut: !this.showedOut[partner] };
  }

  choose(card) {
    this.choices.push(card);
    this.applyDefence(card);
  }

  back() {
    if (this.choices.length === 0) return false;
    this.choices.pop();
    this.replay();
    return true;
  }

  restart() {
    this.choices = [];
    this.replay();
  }

  // The deal and the cards of the walk, for the engine's count at the end.
  endDeal() {
    const entries = this.result.entries;
    const count = (n) => (n === null || n === undefined ? -1 : n);
    return {
      north: this.result.north === '-' ? '' : this.result.north,
      south: this.result.south === '-' ? '' : this.result.south,
      entriesNorth: count(entries?.north),
      entriesSouth: count(entries?.south),
      start: { north: 1, south: 3 }[entries?.start] ?? 0,
      played: this.history.map((p) => p.card).join(''),
    };
  }

  // The most tricks the line takes against the best defence on the layouts
  // still possible, or null when the layout table cannot tell (a class whose
  // layouts differ).
  bestDefenceTricks() {
    const tricks = this.consistentClasses().map((i) => this.result.layoutClasses[i].tricks);
    const index = this.result.lines.indexOf(this.line);
    const values = tricks.map((row) => row[index]);
    if (values.length === 0 || values.some((t) => t === null)) return null;
    return Math.max(...values);
  }
}

// Free play: every card is chosen, declarer's too, from the engine's
// choices after the cards so far (which also say whose turn it is).
export class FreeWalk extends PlayState {
  constructor(result) {
    super(result);
    this.cards = []; // [{ seat, card }] in the order of play
    this.replay();
  }

  replay() {
    this.resetPlay();
    for (const { seat, card } of this.cards) this.apply(seat, card);
  }

  apply(seat, card) {
    if (seat === 'West' || seat === 'East') {
      this.playDefender(seat, card);
      return;
    }
    if (card !== '-') this.hands[seat] = this.hands[seat].replace(card, '');
    this.addToTrick(seat, card);
  }

  play(seat, card) {
    this.cards.push({ seat, card });
    this.apply(seat, card);
  }

  back() {
    if (this.cards.length === 0) return false;
    this.cards.pop();
    this.replay();
    return true;
  }

  restart() {
    this.cards = [];
    this.replay();
  }

  // The cards so far as the batch command's --after takes them.
  afterText() {
    return this.cards.map((played) => played.card).join(' ');
  }
}

// The engine's choices name the ten "10"; the walk's cards are those of the
// hands, where it is "T".
export function choiceCard(card) {
  return card === '10' ? 'T' : card;
}

// A choice's figure for a goal of the results table (its index in `goals`)
// or, for 'tricks', the expected tricks: { value, text, best }.
export function choiceFigure(choice, goal) {
  if (goal === 'tricks') {
    const tricks = choice.expectedTricks;
    return { value: tricks.tricks, text: tricks.tricks.toFixed(4), best: tricks.best };
  }
  const figure = choice.goals[goal];
  return { value: figure.percent, text: `${figure.percent.toFixed(4)}%`, best: figure.best };
}

// The highest card wins; a trick of show-outs only is nobody's.
export function trickWinner(cards) {
  let best = null;
  for (const played of cards) {
    if (played.card === '-') continue;
    if (!best || higher(played.card, best.card)) best = played;
  }
  return best ? best.seat : 'None';
}

// The interactive program's message at the end of a line.
export function finishedText(won, more, noEntry = false) {
  return baseFinishedText(won, more) + (noEntry ? ' (no entry left)' : '');
}

// A defence that gave tricks away, as the program says it when it cannot
// name the card; '' for a defence no worse than best.
export function defenceNote(achieved, most) {
  if (most === null || achieved <= most) return '';
  const gave = achieved - most;
  return `The defence gave ${gave === 1 ? 'a trick' : `${gave} tricks`}: ` +
    `best defence holds you to ${most}`;
}

function baseFinishedText(won, more) {
  if (more === 0) return won === 1 ? 'Finished: 1 trick for declarer'
    : `Finished: ${won} tricks for declarer`;
  if (more === 1) return `Finished: 1 more trick for declarer who takes ${won + 1} tricks`;
  return `Finished: ${more} more tricks for declarer who takes ${won + more} tricks`;
}
