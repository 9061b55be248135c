// The problem of one analysis as the page holds it: the hands, the known
// counts, the analysis type and, where the engine has them, the layout
// conditions and the entries. It reads and writes the URL's fragment and
// gives the batch command's arguments. No DOM here, so that Node's tests can
// import it.

export const RANKS = 'AKQJT98765432';
export const MAX_HAND_CARDS = 9;
export const MIN_PARTNERSHIP_CARDS = 5;
export const MAX_PARTNERSHIP_CARDS = 12;
export const DENOMINATIONS = 'CDHSN';
// A smaller budget (the fragment's memory=MIB) suits a small device; more
// than this a tab of a 32-bit WebAssembly engine cannot hold beside the rest.
export const MAX_MEMORY_MIB = 1536;

// The conditions and entries, by the batch command's option names (without
// the dashes), which are also their names in the fragment. `kind` says how
// the value is checked and shown.
export const CONDITION_FIELDS = [
  { name: 'west-length', kind: 'set', label: "West's length" },
  { name: 'west-has', kind: 'cards', label: 'West holds' },
  { name: 'east-has', kind: 'cards', label: 'East holds' },
  { name: 'entries-north', kind: 'count', label: 'Entries to North' },
  { name: 'entries-south', kind: 'count', label: 'Entries to South' },
  { name: 'start', kind: 'start', label: 'First lead from' },
];

export function emptyProblem() {
  return {
    north: '',
    south: '',
    knownWest: 0,
    knownEast: 0,
    mode: 'standard', // 'standard' | 'matchpoint' | 'imp'
    level: 1,
    denomination: 'C',
    doubled: 0, // 0 no, 1 doubled, 2 redoubled
    vulnerable: false,
    tricks: 1,
    conditions: {}, // option name -> text, only those given
    memory: 0, // the engine's budget in MiB; 0: its default, 1 GiB
  };
}

// ---- cards ------------------------------------------------------------------

// One hand's text in the batch command's syntax: cards in either case, 10 or
// T, x for a small card, - for a void. Gives { cards, small, error }: the
// named cards highest first and the number of x's.
export function parseHand(text, seat) {
  const trimmed = text.replace(/\s+/g, '');
  const result = { cards: '', small: 0, error: '' };
  if (trimmed === '-' || trimmed === '') return result;
  const held = new Set();
  for (let i = 0; i < trimmed.length; ++i) {
    let c = trimmed[i].toUpperCase();
    if (c === '1' && trimmed[i + 1] === '0') {
      c = 'T';
      ++i;
    }
    if (c === 'X') {
      ++result.small;
      continue;
    }
    if (!RANKS.includes(c)) {
      result.error = `unknown character '${trimmed[i]}' in ${seat}'s cards "${text}"`;
      return result;
    }
    if (held.has(c)) {
      result.error = `card '${c}' twice in ${seat}'s cards`;
      return result;
    }
    held.add(c);
  }
  result.cards = sortCards([...held].join(''));
  return result;
}

export function sortCards(cards) {
  return [...cards].sort((a, b) => RANKS.indexOf(a) - RANKS.indexOf(b)).join('');
}

// The lowest card neither hand holds.
function lowestFreeCard(north, south) {
  for (let i = RANKS.length - 1; i > 0; --i) {
    const card = RANKS[i];
    if (!north.includes(card) && !south.includes(card)) return card;
  }
  return 'A';
}

// The interactive program's limits on the two hands; '' when they are kept.
export function combinationProblem(northCards, southCards) {
  const tooMany = (seat, count) =>
    `too many cards in ${seat}'s hand: ${count} (at most ${MAX_HAND_CARDS})`;
  if (northCards > MAX_HAND_CARDS) return tooMany('North', northCards);
  if (southCards > MAX_HAND_CARDS) return tooMany('South', southCards);
  if (northCards + southCards < MIN_PARTNERSHIP_CARDS) return 'N/S need at least 5 cards in suit';
  if (northCards + southCards > MAX_PARTNERSHIP_CARDS) return 'Defenders need at least one card';
  return '';
}

// Both hands with every x made the lowest free card, North's first, as the
// batch command does. Gives { north, south, error }.
export function resolveHands(northText, southText) {
  const north = parseHand(northText, 'North');
  if (north.error) return { north: '', south: '', error: north.error };
  const south = parseHand(southText, 'South');
  if (south.error) return { north: '', south: '', error: south.error };
  for (const c of north.cards) {
    if (south.cards.includes(c)) {
      return { north: '', south: '', error: `card '${c}' in both hands` };
    }
  }
  const error = combinationProblem(north.cards.length + north.small,
                                   south.cards.length + south.small);
  if (error) return { north: '', south: '', error };
  let n = north.cards;
  let s = south.cards;
  for (let i = 0; i < north.small; ++i) n = sortCards(n + lowestFreeCard(n, s));
  for (let i = 0; i < south.small; ++i) s = sortCards(s + lowestFreeCard(n, s));
  return { north: n, south: s, error: '' };
}

// ---- limits of the counts ------------------------------------------------------

// East's known cards leave room for the defenders' cards of the suit.
export function knownEastHigh(knownWest, nsCards) {
  return Math.min(13, 13 - knownWest + nsCards);
}

// The tricks needed that the contract allows, as the interactive program
// offers them.
export function tricksRange(level, longestHand) {
  return { low: Math.max(0, longestHand + level - 7), high: level + 6 };
}

export function contractText(problem) {
  const x = ['', 'X', 'XX'][problem.doubled];
  return `${problem.level}${problem.denomination}${x}`;
}

// "4S" "3NT" "6HX" "2CXX": { level, denomination, doubled } or null.
export function parseContract(text) {
  const m = /^([1-7])(C|D|H|S|NT|N)(X{0,2})$/i.exec(text.trim());
  if (!m) return null;
  return {
    level: Number(m[1]),
    denomination: m[2].toUpperCase()[0],
    doubled: m[3].length,
  };
}

// The message of the interactive program that refuses the hands, or ''.
export function checkProblem(problem) {
  return resolveHands(problem.north, problem.south).error;
}

// The counts brought into the ranges the interactive program's choosers
// allow, as those choosers do with a value out of range.
export function clampProblem(problem) {
  const hands = resolveHands(problem.north, problem.south);
  const clamped = { ...problem, conditions: { ...problem.conditions } };
  clamped.knownWest = clamp(problem.knownWest, 0, 13);
  if (hands.error) {
    clamped.knownEast = clamp(problem.knownEast, 0, 13);
    return clamped;
  }
  const ns = hands.north.length + hands.south.length;
  clamped.knownEast = clamp(problem.knownEast, 0, knownEastHigh(clamped.knownWest, ns));
  clamped.level = clamp(problem.level, 1, 7);
  const { low, high } = tricksRange(clamped.level,
                                    Math.max(hands.north.length, hands.south.length));
  clamped.tricks = clamp(problem.tricks, low, high);
  return clamped;
}

function clamp(value, low, high) {
  const n = Number.isFinite(value) ? Math.trunc(value) : low;
  return Math.min(high, Math.max(low, n));
}

// ---- the batch command's arguments ----------------------------------------

// The arguments of quorvane-batch --json for the problem. `features` says
// which options the engine has (the conditions come with a later engine).
export function batchArguments(problem, features = {}) {
  const args = [];
  if (problem.knownWest) args.push('--known-west', String(problem.knownWest));
  if (problem.knownEast) args.push('--known-east', String(problem.knownEast));
  if (problem.mode === 'matchpoint') args.push('--matchpoint');
  if (problem.mode === 'imp') {
    args.push('--imp', contractText(problem), '--tricks', String(problem.tricks));
    if (problem.vulnerable) args.push('--vulnerable');
  }
  if (features.conditions) {
    for (const field of CONDITION_FIELDS) {
      const value = problem.conditions[field.name];
      if (value !== undefined && value !== '') args.push(`--${field.name}`, value);
    }
  }
  if (features.explain) args.push('--explain');
  if (problem.memory) args.push('--memory', String(Math.min(MAX_MEMORY_MIB, problem.memory)));
  args.push(handForFragment(problem.north), handForFragment(problem.south));
  return args;
}

// ---- the URL's fragment ------------------------------------------------------

// "#n=AQ92&s=J43&kw=1&mode=imp&contract=4SX&vul=1&tricks=3&west-length=2-4".
// Gives { problem, error }, or null when the fragment names no hands. A
// value the page cannot have written is not replaced: `error` names it, and
// the problem holds the default in its place.
export function problemFromFragment(fragment) {
  const params = new URLSearchParams(fragment.replace(/^#/, ''));
  if (!params.has('n') && !params.has('s')) return null;
  const problem = emptyProblem();
  const errors = [];
  const refuse = (name, why) =>
    errors.push(`The link's ${name}=${shown(params.get(name))} ${why}.`);

  const seen = new Set();
  for (const [name, value] of params) {
    if (!LINK_FIELDS.has(name)) errors.push(`The link has an unknown field: ${shown(name)}.`);
    else if (seen.has(name)) errors.push(`The link gives ${name} twice.`);
    else if (CONTROL.test(value)) refuse(name, 'holds a control character');
    seen.add(name);
  }
  if (errors.length) return { problem, error: errors[0] };

  problem.north = params.get('n') ?? '';
  problem.south = params.get('s') ?? '';
  const hands = resolveHands(problem.north, problem.south);
  const number = (name, low, high, fallback) => {
    const text = params.get(name);
    if (text === null) return fallback;
    const n = /^\d{1,4}$/.test(text) ? Number(text) : NaN;
    if (n >= low && n <= high) return n;
    refuse(name, `is not a number from ${low} to ${high}`);
    return fallback;
  };
  problem.knownWest = number('kw', 0, 13, 0);
  const ns = hands.error ? 0 : hands.north.length + hands.south.length;
  problem.knownEast = number('ke', 0, hands.error ? 13 : knownEastHigh(problem.knownWest, ns), 0);

  const mode = params.get('mode');
  if (['standard', 'matchpoint', 'imp'].includes(mode)) problem.mode = mode;
  else if (mode !== null) refuse('mode', 'is not matchpoint or imp');
  if (problem.mode === 'imp') {
    const contract = parseContract(params.get('contract') ?? '1C');
    if (contract) Object.assign(problem, contract);
    else refuse('contract', 'is not a contract such as 4S, 3NT, 6HX or 2CXX');
    const vul = params.get('vul');
    if (vul !== null && vul !== '0' && vul !== '1') refuse('vul', 'is not 1 or 0');
    problem.vulnerable = vul === '1';
    const longest = hands.error ? 0 : Math.max(hands.north.length, hands.south.length);
    const { low, high } = hands.error ? { low: 0, high: 13 }
      : tricksRange(problem.level, longest);
    problem.tricks = number('tricks', low, high, problem.level + 6);
  } else {
    for (const name of ['contract', 'vul', 'tricks']) {
      if (params.has(name)) refuse(name, 'needs mode=imp');
    }
  }

  for (const field of CONDITION_FIELDS) {
    const value = params.get(field.name);
    if (value === null) continue;
    // The page's choosers give these; the texts typed are the engine's to check.
    if (field.kind === 'count' && !/^\d$/.test(value)) {
      refuse(field.name, 'is not a number from 0 to 9');
    } else if (field.kind === 'start' && value !== 'north' && value !== 'south') {
      refuse(field.name, 'is not north or south');
    } else {
      problem.conditions[field.name] = value;
    }
  }
  problem.memory = number('memory', 1, MAX_MEMORY_MIB, 0);
  return { problem, error: errors[0] ?? '' };
}

// The names fragmentOf writes.
const LINK_FIELDS = new Set(['n', 's', 'kw', 'ke', 'mode', 'contract', 'vul', 'tricks',
  ...CONDITION_FIELDS.map((field) => field.name), 'memory']);
const CONTROL = /\p{Cc}/u;

// A value of a link as a message shows it: quoted with escapes when it holds
// a control character, cut short when long.
function shown(value) {
  const text = CONTROL.test(value) ? JSON.stringify(value) : value;
  return text.length > 40 ? `${text.slice(0, 40)}…` : text;
}

// The fragment of a problem; the hands as typed but without blanks, "-" for
// a void. The fields that hold their defaults are left out.
export function fragmentOf(problem) {
  const parts = [
    ['n', handForFragment(problem.north)],
    ['s', handForFragment(problem.south)],
  ];
  if (problem.knownWest) parts.push(['kw', String(problem.knownWest)]);
  if (problem.knownEast) parts.push(['ke', String(problem.knownEast)]);
  if (problem.mode !== 'standard') parts.push(['mode', problem.mode]);
  if (problem.mode === 'imp') {
    parts.push(['contract', contractText(problem)]);
    if (problem.vulnerable) parts.push(['vul', '1']);
    parts.push(['tricks', String(problem.tricks)]);
  }
  for (const field of CONDITION_FIELDS) {
    const value = problem.conditions[field.name];
    if (value !== undefined && value !== '') parts.push([field.name, value]);
  }
  if (problem.memory) parts.push(['memory', String(problem.memory)]);
  return '#' + parts.map(([k, v]) => `${k}=${encodeFragmentValue(v)}`).join('&');
}

// A hand's text without blanks, "-" for a void: for the fragment and the
// engine alike.
function handForFragment(text) {
  const compact = text.replace(/\s+/g, '');
  return compact === '' ? '-' : compact;
}

// Card texts, counts and ranges need no escapes; anything else typed gets them.
function encodeFragmentValue(value) {
  return encodeURIComponent(value).replace(/%2C/g, ',');
}
