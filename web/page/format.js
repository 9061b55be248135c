// How cards, chances and tricks read on the page: the ten as 10, suit
// symbols, and the decimals of the program's results table.

export const SUIT_SYMBOL = '\u2660'; // the suit of the analysis is drawn as spades
export const DENOMINATION_TEXT = { C: '\u2663', D: '\u2666', H: '\u2665', S: '\u2660', N: 'NT' };
export const DENOMINATION_NAME = {
  C: 'clubs', D: 'diamonds', H: 'hearts', S: 'spades', N: 'no trumps',
};

// "AQT9" -> "AQ109"; "-" (a void) -> "—"; x stays x.
export function cardsText(cards) {
  if (cards === '-' || cards === '') return '\u2014';
  return cards.replace(/T/g, '10');
}

export function cardText(card) {
  if (card === '-') return '\u2014';
  return card === 'T' ? '10' : card;
}

// The spoken name of a card, for screen readers.
export function cardName(card) {
  const names = { A: 'ace', K: 'king', Q: 'queen', J: 'jack', T: 'ten', x: 'small card' };
  return names[card] ?? card;
}

export function cardsName(cards) {
  if (cards === '-' || cards === '') return 'void';
  return [...cards].map(cardName).join(' ');
}

// Chances and expected tricks as the program's results table prints them.
export function percentText(percent, decimals = 4) {
  return `${percent.toFixed(decimals)}%`;
}

export function tricksText(tricks) {
  return tricks.toFixed(4);
}

export function impsText(imps) {
  return imps.toFixed(4);
}

export function linesText(lines) {
  return lines.join(', ');
}

// The contract of an IMP analysis with its suit symbol: "4♠ X vul".
export function contractDisplay(contract) {
  let text = `${contract.level}${DENOMINATION_TEXT[contract.denomination]}`;
  if (contract.redoubled) text += ' XX';
  else if (contract.doubled) text += ' X';
  if (contract.vulnerable) text += ' vulnerable';
  return text;
}
