// The walk of a line on the page: choose a line, click the defenders' cards,
// and the line answers with declarer's; the layout table marks the layouts
// still possible. Shown once the engine gives each line's play tree. Free
// play lets every card be chosen, declarer's too, each card with its figure
// from the engine's choices.
import { CancelledError } from './engine-client.js';
import { SUIT_SYMBOL, cardName, cardText, cardsText } from './format.js';
import { el } from './render.js';
import {
  FreeWalk, Walk, choiceCard, choiceFigure, defenceNote, finishedText,
} from './walk-model.js';

// The view shown, for Backspace: one listener for the page, not one per
// analysis.
let shownView = null;
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Backspace' || !shownView?.freeWalk) return;
  if (event.target.closest?.('input, select, textarea')) return;
  if (!shownView.body.isConnected || shownView.body.closest('[hidden]')) return;
  event.preventDefault();
  shownView.refocus = true;
  shownView.back();
});

// `args`: the batch command's arguments of the analysis shown, to which free
// play adds --choices and --after.
export function showWalk(result, section, body, layoutTable, engine, args = null) {
  const lines = result.lines.filter((line) => line.playTree);
  section.hidden = lines.length === 0;
  body.replaceChildren();
  shownView = null;
  if (lines.length === 0) return;
  shownView = new WalkView(result, lines, body, layoutTable, engine, args);
  shownView.start(lines[0].letter);
}

class WalkView {
  constructor(result, lines, body, layoutTable, engine, args) {
    this.result = result;
    this.lines = lines;
    this.body = body;
    this.layoutTable = layoutTable;
    this.engine = engine;
    this.args = args;
    this.freeWalk = null; // the walk of free play, while it is on
    this.turns = new Map(); // the engine's choices after each play string
    this.freeButton = el('button', {
      type: 'button', id: 'walk-free', class: 'secondary', 'aria-pressed': 'false',
      hidden: !args,
    }, 'Free play');
    this.freeButton.addEventListener('click', () => this.toggleFree());
    this.goalSelect = el('select', { id: 'walk-goal', 'aria-label': 'Figures for' },
      result.goals.map((goal, i) => el('option', { value: String(i) },
        `${goal.goal} ${goal.goal === 1 ? 'trick' : 'tricks'}`)),
      el('option', { value: 'tricks' }, 'expected tricks'));
    this.goalLabel = el('label', { for: 'walk-goal', hidden: true }, 'Figures for ',
      this.goalSelect);
    this.goalSelect.addEventListener('change', () => this.renderFreeCards());
    this.select = el('select', { id: 'walk-line' }, lines.map((line) =>
      el('option', { value: line.letter }, `Line ${line.letter}`)));
    this.select.addEventListener('change', () => this.start(this.select.value));
    this.backButton = el('button', { type: 'button', id: 'walk-back', class: 'secondary' },
      'Back one card');
    this.backButton.addEventListener('click', () => this.back());
    this.restartButton = el('button', { type: 'button', id: 'walk-restart', class: 'secondary' },
      'Restart');
    this.restartButton.addEventListener('click', () => this.restart());
    this.deal = el('div', { class: 'deal', id: 'walk-deal', 'aria-label': 'The hands' });
    this.status = el('p', { class: 'walk-status', id: 'walk-status', 'aria-live': 'polite' });
    this.sentence = el('p', { class: 'walk-sentence', id: 'walk-sentence', hidden: true });
    this.cards = el('div', { class: 'defence-cards', id: 'walk-cards', role: 'group' });
    this.note = el('p', { class: 'walk-note', id: 'walk-note', hidden: true });
    this.playedText = el('p', { class: 'played', id: 'walk-played' });
    body.append(
      el('div', { class: 'walk-controls' },
        el('label', { for: 'walk-line' }, 'Line '), this.select, this.backButton,
        this.restartButton, this.freeButton, this.goalLabel),
      this.deal, this.playedText, this.sentence, this.status, this.cards, this.note);
    this.cards.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-card]');
      if (button) this.choose(button.dataset.card, button.dataset.hand);
    });
  }

  start(letter) {
    this.setFree(false);
    this.select.value = letter;
    this.lineIndex = this.result.lines.findIndex((line) => line.letter === letter);
    this.walk = new Walk(this.result, this.result.lines[this.lineIndex]);
    this.render();
  }

  choose(card, hand) {
    // The buttons are made anew: the keyboard's focus goes to the next turn's.
    this.refocus = this.cards.contains(document.activeElement);
    if (this.freeWalk) this.freeWalk.play(hand, card);
    else this.walk.choose(card);
    this.render();
  }

  back() {
    if ((this.freeWalk ?? this.walk).back()) this.render();
  }

  restart() {
    (this.freeWalk ?? this.walk).restart();
    this.render();
  }

  toggleFree() {
    this.setFree(!this.freeWalk);
    this.render();
  }

  setFree(on) {
    this.freeWalk = on ? new FreeWalk(this.result) : null;
    this.freeButton.setAttribute('aria-pressed', String(on));
    this.freeButton.textContent = on ? 'Walk the line' : 'Free play';
    this.goalLabel.hidden = !on;
    this.select.disabled = on;
  }

  // The walk on the screen: the line's, or free play's.
  shown() {
    return this.freeWalk ?? this.walk;
  }

  async render() {
    if (this.freeWalk) {
      await this.renderFree();
      return;
    }
    const walk = this.walk;
    const token = (this.renderToken = (this.renderToken ?? 0) + 1);
    this.renderDeal();
    this.playedText.textContent = `Play: ${playText(walk)}`;
    this.backButton.disabled = walk.choices.length === 0;
    this.markLayouts();
    this.renderSentence();
    this.note.hidden = true;
    this.cards.replaceChildren();
    if (walk.impossible) {
      this.status.textContent = 'Impossible defence: probability of this defence is zero. ' +
        'Go back one card for another defence.';
      return;
    }
    if (walk.finished) {
      await this.renderFinished(token);
      return;
    }
    const choices = walk.defenceChoices();
    const seat = walk.toPlay;
    const lastTrick = walk.trick.length <= 1 && walk.tricks.length
      ? `Trick ${walk.tricks.length} for ${walk.tricks.at(-1).winner}. ` : '';
    this.status.textContent = `${lastTrick}Trick ${walk.tricks.length + 1}: a card for ${seat}`;
    this.cards.setAttribute('aria-label', `${seat}'s card`);
    for (const card of choices.cards) {
      this.cards.append(el('button', {
        type: 'button', class: 'card', 'data-card': card, 'aria-label': `${seat} ${cardName(card)}`,
      }, cardText(card)));
    }
    if (choices.showOut) {
      this.cards.append(el('button', {
        type: 'button', class: 'card show-out', 'data-card': '-',
        'aria-label': `${seat} shows out`,
      }, 'shows out'));
    }
  }

  // Free play: the cards that may be played next, each with its figures, as
  // the engine gives them after the cards so far.
  async renderFree() {
    const free = this.freeWalk;
    const token = (this.renderToken = (this.renderToken ?? 0) + 1);
    this.renderDeal();
    this.playedText.textContent = `Play: ${playText(free) || '\u2014'}`;
    this.backButton.disabled = free.cards.length === 0;
    this.markLayouts();
    this.sentence.hidden = true;
    this.note.hidden = true;
    this.cards.replaceChildren();
    const after = free.afterText();
    let turn = this.turns.get(after);
    if (!turn) {
      this.status.textContent = 'Working out each card\u2019s chances\u2026';
      let answer;
      try {
        answer = await this.engine.analyse(
          ['--choices', ...(after ? ['--after', after] : []), ...this.args]);
      } catch (error) {
        if (token !== this.renderToken) return;
        this.status.textContent = error instanceof CancelledError
          ? 'Cancelled: go back one card, or restart.'
          : `The engine failed: ${error.message}`;
        return;
      }
      if (token !== this.renderToken) return;
      if (answer.status !== 0) {
        this.status.textContent = answer.text;
        return;
      }
      const json = JSON.parse(answer.text);
      turn = { turn: json.turn, tricksAtEnd: json.tricksAtEnd, choices: json.choices };
      this.turns.set(after, turn);
    }
    this.turn = turn;
    this.renderFreeCards();
  }

  renderFreeCards() {
    const free = this.freeWalk;
    const turn = this.turn;
    if (!free || !turn || turn !== this.turns.get(free.afterText())) return;
    this.cards.replaceChildren();
    if (turn.turn === 'over') {
      free.toPlay = null;
      this.renderDeal();
      this.status.textContent = finishedText(turn.tricksAtEnd, 0);
      return;
    }
    const seats = [...new Set(turn.choices.map((choice) => choice.hand))];
    free.toPlay = seats.length === 1 ? seats[0] : null;
    this.renderDeal();
    const lastTrick = free.trick.length === 0 && free.tricks.length
      ? `Trick ${free.tricks.length} for ${free.tricks.at(-1).winner}. ` : '';
    const whose = seats.join(' or ');
    const goal = this.goalSelect.value;
    const best = turn.choices.filter((choice) => choiceFigure(choice, goal).best).length;
    const marked = turn.turn === 'defender' ? 'the best defence is marked'
      : best === 1 ? 'the best card is marked' : 'the best cards are marked';
    this.status.textContent =
      `${lastTrick}Trick ${free.tricks.length + 1}: a card for ${whose}; ${marked}`;
    this.cards.setAttribute('aria-label', `${whose}'s card`);
    let hand = null;
    for (const choice of turn.choices) {
      if (seats.length > 1 && choice.hand !== hand) {
        this.cards.append(el('span', { class: 'hand-label' }, choice.hand));
      }
      hand = choice.hand;
      const card = choiceCard(choice.card);
      const figure = choiceFigure(choice, goal);
      const defender = choice.hand === 'West' || choice.hand === 'East';
      const face = card !== '-' ? cardText(card) : defender ? 'shows out' : cardText(card);
      const name = card !== '-' ? cardName(card) : defender ? 'shows out' : 'no card';
      this.cards.append(el('button', {
        type: 'button', class: `card figured${card === '-' ? ' show-out' : ''}` +
          `${figure.best ? ' best' : ''}`,
        'data-card': card, 'data-hand': choice.hand,
        'aria-label': `${choice.hand} ${name}: ${figure.text}${figure.best ? ', best' : ''}`,
      }, el('span', { class: 'face' }, face), el('span', { class: 'figure' }, figure.text)));
    }
    if (this.refocus) this.cards.querySelector('button.best, button')?.focus();
    this.refocus = false;
  }

  // `token` is the render's: a later one (back one card) makes this one moot.
  async renderFinished(token) {
    const walk = this.walk;
    this.status.textContent = 'Counting the tricks still to come…';
    const end = await this.engine.walkEnd(walk.endDeal());
    if (token !== this.renderToken || end === null) return;
    this.status.textContent = finishedText(end.won, end.more, end.noEntry);
    const note = defenceNote(end.won + end.more, walk.bestDefenceTricks());
    this.note.textContent = note;
    this.note.hidden = note === '';
  }

  renderDeal() {
    const walk = this.shown();
    const seatBox = (seat, cls, text, label) => el('div', {
      class: `seat ${cls}${walk.toPlay === seat && !walk.finished ? ' to-play' : ''}`,
    }, el('h4', {}, seat), el('div', { class: 'cards-text', 'aria-label': label }, text));
    const defender = (seat) => {
      const played = walk.played[seat];
      const out = walk.showedOut[seat] ? ' (shown out)' : '';
      return `${played ? `played ${[...played].map(cardText).join(' ')}` : '?'}${out}`;
    };
    const trick = walk.trick.map((p) => `${p.seat[0]} ${cardText(p.card)}`).join(', ');
    this.deal.replaceChildren(
      seatBox('North', 'n', `${SUIT_SYMBOL} ${cardsText(walk.hands.North)}`, 'North'),
      seatBox('West', 'w', defender('West'), 'West'),
      el('div', { class: 't', 'aria-label': 'Trick in play' }, trick || '\u00a0'),
      seatBox('East', 'e', defender('East'), 'East'),
      seatBox('South', 's', `${SUIT_SYMBOL} ${cardsText(walk.hands.South)}`, 'South'));
  }

  // The line's sentences about the trick in play. The tree does not say
  // which of its "if"s the cards played took, so all of that trick's are
  // there.
  renderSentence() {
    const sentences = this.result.lines[this.lineIndex].description ?? [];
    const walk = this.walk;
    const trickNumber = walk.tricks.length + (walk.trick.length ? 1 : 0);
    const current = walk.finished ? [] : sentences.filter((s) => s.trick === trickNumber);
    this.sentence.hidden = current.length === 0;
    this.sentence.replaceChildren(...current.map((s) =>
      el('span', { class: 'sentence' }, s.text.replace(/\bT\b/g, '10'), ' ')));
  }

  markLayouts() {
    if (!this.layoutTable) return;
    const possible = new Set(this.shown().consistentClasses());
    for (const row of this.layoutTable.querySelectorAll('tbody tr')) {
      const index = Number(row.dataset.class);
      row.classList.toggle('possible', possible.has(index));
      row.classList.toggle('impossible', !possible.has(index));
      const column = this.freeWalk ? -1 : 3 + this.lineIndex;
      [...row.cells].forEach((cell, i) => cell.classList.toggle('walked', i === column));
    }
  }
}

function playText(walk) {
  const parts = [];
  let trick = 1;
  let current = [];
  for (const played of walk.history) {
    if (played.trick !== trick) {
      parts.push(current.join(' '));
      current = [];
      trick = played.trick;
    }
    current.push(cardText(played.card));
  }
  if (current.length) parts.push(current.join(' '));
  return parts.join('; ');
}
