// The walk of a line on the page: choose a line, click the defenders' cards,
// and the line answers with declarer's; the layout table marks the layouts
// still possible. Shown once the engine gives each line's play tree.
import { SUIT_SYMBOL, cardName, cardText, cardsText } from './format.js';
import { el } from './render.js';
import { Walk, defenceNote, finishedText } from './walk-model.js';

export function showWalk(result, section, body, layoutTable, engine) {
  const lines = result.lines.filter((line) => line.playTree);
  section.hidden = lines.length === 0;
  body.replaceChildren();
  if (lines.length === 0) return;
  new WalkView(result, lines, body, layoutTable, engine).start(lines[0].letter);
}

class WalkView {
  constructor(result, lines, body, layoutTable, engine) {
    this.result = result;
    this.lines = lines;
    this.layoutTable = layoutTable;
    this.engine = engine;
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
        this.restartButton),
      this.deal, this.playedText, this.sentence, this.status, this.cards, this.note);
    this.cards.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-card]');
      if (button) this.choose(button.dataset.card);
    });
  }

  start(letter) {
    this.select.value = letter;
    this.lineIndex = this.result.lines.findIndex((line) => line.letter === letter);
    this.walk = new Walk(this.result, this.result.lines[this.lineIndex]);
    this.render();
  }

  choose(card) {
    this.walk.choose(card);
    this.render();
  }

  back() {
    if (this.walk.back()) this.render();
  }

  restart() {
    this.walk.restart();
    this.render();
  }

  async render() {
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
    const walk = this.walk;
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
    const possible = new Set(this.walk.consistentClasses());
    for (const row of this.layoutTable.querySelectorAll('tbody tr')) {
      const index = Number(row.dataset.class);
      row.classList.toggle('possible', possible.has(index));
      row.classList.toggle('impossible', !possible.has(index));
      const column = 3 + this.lineIndex;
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
