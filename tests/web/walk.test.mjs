// The walk's rules without a browser: which defenders' cards the line treats
// alike, which layouts the cards played leave, who wins a trick, and the
// message at the end, on a small play tree written out by hand.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';

const SOURCE_DIR = new URL('../..', import.meta.url).pathname;
const { FreeWalk, Walk, choiceCard, choiceFigure, defenceNote, finishedText, trickWinner } =
  await import(join(SOURCE_DIR, 'web', 'page', 'walk-model.js'));

// AQ2 opposite 543 with the layout classes the analysis gives (K and J
// named, the rest small); one line: low to the queen, then the ace.
const layoutClass = (west, east, tricks, numerator = 1) =>
  ({ west, east, numerator, tricks: [tricks], cells: [String(tricks)] });
const result = {
  north: 'AQ2',
  south: '543',
  layoutClasses: [
    layoutClass('-', 'KJxxxxx', 1), layoutClass('K', 'Jxxxxx', 2), layoutClass('Kx', 'Jxxxx', 2),
    layoutClass('KJxxxx', 'x', 2), layoutClass('x', 'KJxxxx', 1), layoutClass('KJxxxxx', '-', 2),
    layoutClass('J', 'Kxxxxx', 2, 0), // no chance: no defence can lead to it
  ],
};
const leaf = (trick, seat, card, defender) =>
  ({ trick, seat, card, defender, branches: [], decided: '' });
const line = {
  letter: 'A',
  playTree: {
    trick: 1, seat: 'South', card: '3', defender: 'West', decided: '-',
    branches: [
      { cards: 'T98765', reply: {
        trick: 1, seat: 'North', card: 'Q', defender: 'East', decided: '-',
        branches: [{ cards: 'J', reply: leaf(2, 'North', 'A', 'East') }],
      } },
      { cards: 'K', reply: leaf(1, 'North', 'A', 'East') },
    ],
  },
};

result.lines = [line];

describe('a walk of the line', () => {
  test('a small card other than the tree\'s takes the same branch', () => {
    const walk = new Walk(result, line);
    assert.equal(walk.toPlay, 'West');
    walk.choose('6'); // the tree names T98765; 6 is one of them
    assert.deepEqual(walk.history.map((p) => p.card), ['3', '6', 'Q']);
    assert.equal(walk.toPlay, 'East');
  });

  test('cards with none of declarer\'s between them are one choice; small cards too', () => {
    const walk = new Walk(result, line);
    assert.equal(walk.sameForDefenders('K', 'J'), false); // North's queen lies between
    assert.equal(walk.sameForDefenders('J', 'T'), true);
    assert.equal(walk.sameForDefenders('J', '6'), true); // T to 7 are the defenders' too
    assert.equal(walk.sameForDefenders('K', '6'), false);
    assert.equal(walk.sameForDefenders('-', '6'), false);
    assert.equal(walk.sameForDefenders('7', '6'), true);
  });

  test('the layouts left by the cards played, and a show-out that fits none', () => {
    const walk = new Walk(result, line);
    assert.deepEqual(walk.consistentClasses(), [0, 1, 2, 3, 4, 5]);
    walk.choose('J');
    assert.deepEqual(walk.consistentClasses(), [3, 5]); // not the J alone: it has no chance
    walk.back();
    walk.choose('K');
    // West holds the king: the classes that give it to him.
    assert.deepEqual(walk.consistentClasses(), [1, 2, 3, 5]);
    assert.equal(walk.toPlay, 'East'); // after the ace
    walk.choose('8');
    assert.equal(walk.finished, true); // the tree has nothing after it
    assert.deepEqual(walk.endDeal(), {
      north: 'AQ2', south: '543', entriesNorth: -1, entriesSouth: -1, start: 0, played: '3KA8',
    });
    assert.equal(walk.bestDefenceTricks(), 2); // K/Jxxxxx, Kx/Jxxxx, KJxxxxx/-
    walk.back();
    walk.back();
    walk.choose('-');
    assert.deepEqual(walk.consistentClasses(), [0]);
  });

  test('back one card and restart replay the choices', () => {
    const walk = new Walk(result, line);
    walk.choose('8');
    walk.choose('J');
    assert.equal(walk.tricks.length, 1);
    assert.equal(walk.tricks[0].winner, 'North'); // the queen over the jack
    assert.equal(walk.back(), true);
    assert.deepEqual(walk.history.map((p) => p.card), ['3', '8', 'Q']);
    walk.restart();
    assert.deepEqual(walk.history.map((p) => p.card), ['3']);
    assert.equal(walk.back(), false);
  });

  test('once a defender has shown out his partner may not', () => {
    const walk = new Walk(result, line);
    walk.choose('-');
    const choices = walk.defenceChoices();
    assert.equal(choices.cards, '');
  });
});

describe('free play', () => {
  test('every card from the hands: the tricks, the layouts left, back and restart', () => {
    const free = new FreeWalk(result);
    for (const [seat, card] of [['South', '3'], ['West', 'K'], ['North', 'A'], ['East', '6'],
      ['North', 'Q'], ['East', '-']]) free.play(seat, card);
    assert.deepEqual(free.hands, { North: '2', South: '54' });
    assert.equal(free.afterText(), '3 K A 6 Q -');
    assert.deepEqual(free.tricks.map((t) => t.winner), ['North']);
    assert.equal(free.tricksForDeclarer(), 1);
    assert.deepEqual(free.trick, [{ seat: 'North', card: 'Q' }, { seat: 'East', card: '-' }]);
    // East shows out after one small card: KJxxxx/x.
    assert.deepEqual(free.consistentClasses(), [3]);
    assert.equal(free.back(), true);
    // West's king and a small card of East's.
    assert.deepEqual(free.consistentClasses(), [1, 2, 3]);
    free.restart();
    assert.deepEqual(free.hands, { North: 'AQ2', South: '543' });
    assert.equal(free.back(), false);
  });

  test('a choice\'s figure for a goal or the expected tricks, and the ten', () => {
    const choice = {
      card: '10', hand: 'West',
      goals: [{ goal: 2, percent: 50.48451, best: true }],
      expectedTricks: { tricks: 1.5, best: false },
    };
    assert.deepEqual(choiceFigure(choice, 0), { value: 50.48451, text: '50.4845%', best: true });
    assert.deepEqual(choiceFigure(choice, 'tricks'), { value: 1.5, text: '1.5000', best: false });
    assert.equal(choiceCard(choice.card), 'T');
  });
});

describe('tricks and the end', () => {
  test('the highest card wins; show-outs win nothing', () => {
    const seats = ['North', 'East', 'South', 'West'];
    const trick = (...cards) => cards.map((card, i) => ({ seat: seats[i], card }));
    assert.equal(trickWinner(trick('2', 'K', 'A', '3')), 'South');
    assert.equal(trickWinner(trick('-', '-', '-', '5')), 'West');
    assert.equal(trickWinner(trick('-', '-', '-', '-')), 'None');
  });

  test('the interactive program\'s finished messages', () => {
    assert.equal(finishedText(1, 0), 'Finished: 1 trick for declarer');
    assert.equal(finishedText(0, 0), 'Finished: 0 tricks for declarer');
    assert.equal(finishedText(2, 1), 'Finished: 1 more trick for declarer who takes 3 tricks');
    assert.equal(finishedText(1, 3), 'Finished: 3 more tricks for declarer who takes 4 tricks');
    assert.equal(finishedText(1, 0, true), 'Finished: 1 trick for declarer (no entry left)');
  });

  test('a defence worse than best is named with what it gave', () => {
    assert.equal(defenceNote(4, 3), 'The defence gave a trick: best defence holds you to 3');
    assert.equal(defenceNote(5, 3), 'The defence gave 2 tricks: best defence holds you to 3');
    assert.equal(defenceNote(3, 3), '');
    assert.equal(defenceNote(4, null), '');
  });
});
