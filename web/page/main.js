// The page: the entry form, the URL's fragment, the engine worker and the
// result tables.
import { CancelledError, EngineClient } from './engine-client.js';
import { cardName, cardText } from './format.js';
import {
  CONDITION_FIELDS, RANKS, batchArguments, checkProblem, clampProblem, emptyProblem,
  fragmentOf, knownEastHigh, parseHand, problemFromFragment, resolveHands, tricksRange,
} from './problem.js';
import {
  el, layoutTable, lineList, payoffTable, problemSummary, resultsTable, strategyGoalTable,
} from './render.js';
import { PAGE_VERSION } from './version.js';
import { showWalk } from './walk.js';

const $ = (selector) => document.querySelector(selector);
const form = $('#problem');
const engine = new EngineClient();

// What this engine can do beyond the standard options, read off its help.
let features = { conditions: false, explain: false };
// Why the engine is not used: a page and an engine of two versions (a
// browser's or a host's cache mixing two builds) would give figures of one
// with the other's meaning.
let engineRefused = '';
const featuresKnown = engine.ready.then((info) => {
  if (info.version !== PAGE_VERSION) {
    engineRefused = `This page is version ${PAGE_VERSION} but its engine is version ` +
      `${info.version}: reload the page to have both of one version.`;
    $('#version').textContent = `Page ${PAGE_VERSION}, engine ${info.version}.`;
    showMessage(engineRefused);
    return;
  }
  features = {
    conditions: info.help.includes('--west-length'),
    explain: info.help.includes('--explain'),
  };
  $('#version').textContent = `Engine ${info.version}.`;
  if (features.conditions) {
    buildConditionFields();
    // A link opened before the fields were there has put its conditions
    // into the analysis only.
    const linked = problemFromFragment(location.hash);
    if (linked) writeConditions(linked.problem);
  }
}, (error) => showMessage(`The engine could not be started: ${error.message}`));

// ---- the form ------------------------------------------------------------------

function buildCardRows() {
  for (const hand of document.querySelectorAll('.hand')) {
    const seat = hand.dataset.seat;
    const row = hand.querySelector('.card-row');
    for (const card of RANKS) {
      row.append(el('button', {
        type: 'button', class: 'card', 'data-card': card, 'aria-pressed': 'false',
        'aria-label': `${seatName(seat)} ${cardName(card)}`,
      }, cardText(card)));
    }
    row.addEventListener('click', (event) => {
      const button = event.target.closest('button.card');
      if (button) toggleCard(seat, button.dataset.card);
    });
    rovingFocus(row);
  }
}

// A row of card buttons is one stop of the Tab key; the arrow keys, Home
// and End move along it.
function rovingFocus(row) {
  const buttons = [...row.querySelectorAll('button')];
  buttons.forEach((button, i) => button.setAttribute('tabindex', i === 0 ? '0' : '-1'));
  row.addEventListener('keydown', (event) => {
    const index = buttons.indexOf(document.activeElement);
    if (index < 0) return;
    const moves = { ArrowRight: index + 1, ArrowDown: index + 1, ArrowLeft: index - 1,
                    ArrowUp: index - 1, Home: 0, End: buttons.length - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    const next = buttons[Math.max(0, Math.min(buttons.length - 1, moves[event.key]))];
    buttons[index].setAttribute('tabindex', '-1');
    next.setAttribute('tabindex', '0');
    next.focus();
  });
}

function seatName(seat) {
  return seat[0].toUpperCase() + seat.slice(1);
}

// A click puts the card in the hand or takes it out; a card the partner
// holds moves over.
function toggleCard(seat, card) {
  const other = seat === 'north' ? 'south' : 'north';
  const own = resolvedOrTyped(seat);
  const partner = resolvedOrTyped(other);
  if (own.includes(card)) {
    setHandText(seat, own.replace(card, ''));
  } else {
    setHandText(seat, sortByRank(own + card));
    if (partner.includes(card)) setHandText(other, partner.replace(card, ''));
  }
  syncForm();
}

function sortByRank(cards) {
  return [...cards].sort((a, b) => RANKS.indexOf(a) - RANKS.indexOf(b)).join('');
}

// The named cards of a hand's field (its x's stay out of the row).
function resolvedOrTyped(seat) {
  const parsed = parseHand($(`#${seat}`).value, seatName(seat));
  return parsed.error ? '' : parsed.cards;
}

function setHandText(seat, cards) {
  const small = parseHand($(`#${seat}`).value, seatName(seat)).small;
  $(`#${seat}`).value = cards + 'x'.repeat(small);
}

function buildConditionFields() {
  const box = $('#conditions .condition-fields');
  box.replaceChildren();
  for (const field of CONDITION_FIELDS) {
    const id = `condition-${field.name}`;
    let input;
    if (field.kind === 'start') {
      input = el('select', { id, name: field.name },
        el('option', { value: '' }, 'either hand'),
        el('option', { value: 'north' }, 'North'),
        el('option', { value: 'south' }, 'South'));
    } else if (field.kind === 'count') {
      input = el('select', { id, name: field.name },
        el('option', { value: '' }, 'unlimited'),
        [...Array(10).keys()].map((n) => el('option', { value: String(n) }, String(n))));
    } else {
      input = el('input', {
        id, name: field.name, type: 'text', autocomplete: 'off', spellcheck: 'false',
        placeholder: field.kind === 'cards' ? 'e.g. K' : 'e.g. 2-4, odd',
      });
    }
    box.append(el('label', { for: id }, field.label, input));
  }
  $('#conditions').hidden = false;
}

function readForm() {
  const problem = emptyProblem();
  problem.north = $('#north').value;
  problem.south = $('#south').value;
  problem.knownWest = Number($('#known-west').value || 0);
  problem.knownEast = Number($('#known-east').value || 0);
  problem.mode = form.elements.mode.value;
  problem.level = Number($('#level').value);
  problem.denomination = $('#denomination').value;
  problem.doubled = Number($('#doubled').value);
  problem.vulnerable = $('#vulnerable').checked;
  problem.tricks = Number($('#tricks').value || 0);
  for (const field of CONDITION_FIELDS) {
    const input = document.getElementById(`condition-${field.name}`);
    if (input && input.value.trim() !== '') problem.conditions[field.name] = input.value.trim();
  }
  // The budget has no field: it comes with a link and stays with the form.
  problem.memory = Number(form.dataset.memory || 0);
  return problem;
}

function writeForm(problem) {
  $('#north').value = problem.north;
  $('#south').value = problem.south;
  $('#known-west').value = problem.knownWest;
  $('#known-east').value = problem.knownEast;
  for (const radio of form.elements.mode) radio.checked = radio.value === problem.mode;
  $('#level').value = String(problem.level);
  $('#denomination').value = problem.denomination;
  $('#doubled').value = String(problem.doubled);
  $('#vulnerable').checked = problem.vulnerable;
  $('#tricks').value = problem.tricks;
  writeConditions(problem);
  form.dataset.memory = String(problem.memory || 0);
  syncForm();
}

function writeConditions(problem) {
  for (const field of CONDITION_FIELDS) {
    const input = document.getElementById(`condition-${field.name}`);
    if (input) input.value = problem.conditions[field.name] ?? '';
  }
}

// The card rows, the limits of the counts and the contract's fields follow
// the hands and the analysis type.
function syncForm() {
  const hands = resolveHands($('#north').value, $('#south').value);
  for (const seat of ['north', 'south']) {
    const named = resolvedOrTyped(seat);
    const resolved = hands.error ? named : hands[seat];
    for (const button of document.querySelectorAll(`.hand[data-seat="${seat}"] button.card`)) {
      const card = button.dataset.card;
      button.setAttribute('aria-pressed', String(named.includes(card)));
      button.classList.toggle('small', !named.includes(card) && resolved.includes(card));
    }
  }
  const ns = hands.error ? 0 : hands.north.length + hands.south.length;
  const west = Math.min(13, Math.max(0, Number($('#known-west').value || 0)));
  $('#known-east').max = String(hands.error ? 13 : knownEastHigh(west, ns));
  const imp = form.elements.mode.value === 'imp';
  $('#contract').hidden = !imp;
  $('#contract').disabled = !imp;
  const longest = hands.error ? 0 : Math.max(hands.north.length, hands.south.length);
  const { low, high } = tricksRange(Number($('#level').value), longest);
  $('#tricks').min = String(low);
  $('#tricks').max = String(high);
}

function showMessage(text) {
  $('#message').textContent = text;
}

// ---- analyses ------------------------------------------------------------------

let shownFragment = null;
let runToken = 0;
let elapsedTimer = null;

function submitProblem() {
  const problem = clampProblem(readForm());
  writeForm(problem);
  const refused = checkProblem(problem);
  if (refused) {
    showMessage(refused);
    return;
  }
  const fragment = fragmentOf(problem);
  if (location.hash === fragment) {
    runAnalysis(problem, fragment);
  } else {
    // The new fragment makes an entry in the history; hashchange runs it.
    location.hash = fragment;
  }
}

function runFragment() {
  const linked = problemFromFragment(location.hash);
  if (!linked) return;
  const clamped = clampProblem(linked.problem);
  writeForm(clamped);
  const refused = linked.error || checkProblem(clamped);
  if (refused) {
    showMessage(refused);
    ++runToken;
    engine.cancel();
    hideProgress();
    $('#results').hidden = true;
    $('#walk').hidden = true;
    return;
  }
  runAnalysis(clamped, location.hash);
}

async function runAnalysis(problem, fragment) {
  const token = ++runToken;
  showMessage('');
  shownFragment = fragment;
  showProgress();
  await featuresKnown;
  if (engineRefused) {
    if (token !== runToken) return;
    hideProgress();
    showMessage(engineRefused);
    return;
  }
  const args = batchArguments(problem, features);
  let answer;
  try {
    answer = await engine.analyse(args);
  } catch (error) {
    if (token !== runToken) return;
    hideProgress();
    if (error instanceof CancelledError) showMessage('Analysis cancelled.');
    else showMessage(`The engine failed: ${error.message}`);
    return;
  }
  if (token !== runToken) return;
  hideProgress();
  if (!features.conditions && Object.keys(problem.conditions).length) {
    showMessage('This engine has no layout conditions or entries: analysed without them.');
  }
  if (answer.status !== 0) {
    showMessage(answer.text);
    $('#results').hidden = true;
    $('#walk').hidden = true;
    return;
  }
  let result;
  try {
    result = JSON.parse(answer.text);
  } catch {
    showMessage('The engine gave an answer the page cannot read.');
    $('#results').hidden = true;
    $('#walk').hidden = true;
    return;
  }
  showResults(result, answer.milliseconds, args);
}

function showProgress() {
  const started = performance.now();
  $('#progress').hidden = false;
  $('#analyse').disabled = true;
  $('#results').setAttribute('aria-busy', 'true');
  $('#progress-text').textContent = 'Calculating…';
  clearInterval(elapsedTimer);
  elapsedTimer = setInterval(() => {
    const seconds = Math.floor((performance.now() - started) / 1000);
    $('#progress-text').textContent = `Calculating… ${seconds} s`;
  }, 1000);
}

function hideProgress() {
  clearInterval(elapsedTimer);
  $('#progress').hidden = true;
  $('#analyse').disabled = false;
  $('#results').removeAttribute('aria-busy');
}

// `args`: the analysis's arguments, which free play asks the engine again
// with the cards played.
function showResults(result, milliseconds, args) {
  $('#summary').textContent = problemSummary(result);
  const body = $('#results-body');
  const parts = [
    resultsTable(result),
    el('h3', {}, 'The lines'),
    lineList(result),
    strategyGoalTable(result),
    payoffTable(result),
    layoutTable(result),
    el('p', { class: 'timing' }, `Analysed in ${(milliseconds / 1000).toFixed(2)} s.`),
  ];
  body.replaceChildren(...parts.filter(Boolean));
  $('#results').hidden = false;
  $('#results').dataset.fragment = shownFragment;
  $('#announce').textContent = `Results of ${problemSummary(result)}.`;
  showWalk(result, $('#walk'), $('#walk-body'), body.querySelector('#layout-table'), engine,
    args);
}

// ---- start-up ------------------------------------------------------------------

buildCardRows();
form.addEventListener('submit', (event) => {
  event.preventDefault();
  submitProblem();
});
form.addEventListener('input', syncForm);
form.addEventListener('change', syncForm);
$('#clear').addEventListener('click', () => {
  writeForm(emptyProblem());
  showMessage('');
  $('#north').focus();
});
$('#cancel').addEventListener('click', () => engine.cancel());
window.addEventListener('hashchange', runFragment);
syncForm();
runFragment();

if ('serviceWorker' in navigator && window.isSecureContext) {
  // A new build's worker takes over once its cache is whole; a page of the
  // old build reloads then, rather than fetch its next worker's files from
  // the new cache.
  if (navigator.serviceWorker.controller) {
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
  }
  navigator.serviceWorker.register('service-worker.js').catch(() => {});
}
