// SPDX-License-Identifier: GPL-2.0-or-later
// The player's own way on the page: the language, keys of one's own and remember, kept in
// localStorage as the lines sk.conf would hold (the game reads them with sk.conf's own
// rules, page_own_way.cpp); ?language=CODE and ?keys=NAME:KEY,... for one start. The
// language control and the keys' panel are on the bar; a change takes effect at the next
// start, which the page makes at once. Also the bar's line that the session speaks on.
var SkOwnWay = (function () {
  'use strict';

  var way = {};
  var SETTINGS = 'stezkovka.settings';  // {language, remember, green_up, ...}
  var KEPT = 'stezkovka.kept';          // what remember keeps: the menu's choices
  var KEYS = ['green_up', 'green_down', 'green_left', 'green_right', 'blue_up', 'blue_down', 'blue_left', 'blue_right'];
  var LANGUAGES = [['cs', 'CS', 'Cestina'], ['en', 'EN', 'English']];
  var NAME = /^[a-z_]{1,16}$/;
  var VALUE = /^[A-Za-z0-9]{1,8}$/;
  var params = new URLSearchParams(location.search);

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;  // refused (a browser's privacy setting): nothing is kept
    }
  }

  function stored() {
    try {
      var s = JSON.parse(storage().getItem(SETTINGS) || '{}');
      return s && typeof s === 'object' ? s : {};
    } catch (e) {
      return {};
    }
  }

  // The settings of this start: the kept ones, over them the address's.
  var settings = stored();
  var fromAddress = {};
  if (params.has('language')) fromAddress.language = params.get('language');
  (params.get('keys') || '').split(',').forEach(function (pair) {
    var at = pair.indexOf(':');
    if (at > 0) fromAddress[pair.slice(0, at)] = pair.slice(at + 1);
  });
  var now = Object.assign({}, settings, fromAddress);

  way.language = function () { return now.language === 'en' ? 'en' : 'cs'; };
  // The page's own words in the language of the game.
  way.text = function (cs, en) { return way.language() === 'en' ? en : cs; };

  // Lines of sk.conf: only names and values that could be such, so no line of the
  // address can be more than one setting; the game says what it refuses.
  way.settingsText = function () {
    var lines = [];
    Object.keys(now).forEach(function (name) {
      var value = String(now[name]);
      if (!NAME.test(name) || !VALUE.test(value)) {
        way.warning(way.text('nastaveni ', 'setting ') + JSON.stringify(name + '=' + value).slice(0, 40) +
          way.text(': takove neni', ': there is no such'));
        return;
      }
      lines.push(name + ' = ' + value);
    });
    return lines.join('\n') + '\n';
  };

  way.keptText = function () {
    var s = storage();
    try {
      return (s && s.getItem(KEPT)) || '';
    } catch (e) {
      return '';
    }
  };

  var keepSaid = false;
  way.keep = function (text) {
    try {
      storage().setItem(KEPT, text);
    } catch (e) {
      if (keepSaid) return;
      keepSaid = true;
      way.say(way.text('Volby menu se nedaji ulozit (', 'The menu\'s choices cannot be kept (') +
        (e && e.name ? e.name : e) + way.text('); hra bezi dal.', '); the game goes on.'), true);
    }
  };

  // --- the bar's line ---------------------------------------------------------------

  var said = [];
  way.say = function (text, failed) {
    var line = document.getElementById('sk-session');
    said.push(text);
    if (!line) return;
    line.textContent = said.join(' | ');
    line.title = line.textContent;
    if (failed) line.setAttribute('data-failed', '');
  };
  way.warning = function (text) { way.say(text, true); };

  // --- changing them ----------------------------------------------------------------

  // Kept, and the page started again with them (the address's own settings dropped).
  function changeTo(changes) {
    var next = stored();
    Object.keys(changes).forEach(function (k) {
      if (changes[k] === '' || changes[k] === null) delete next[k];
      else next[k] = changes[k];
    });
    try {
      storage().setItem(SETTINGS, JSON.stringify(next));
    } catch (e) {
      way.say(way.text('Nastaveni se neda ulozit (', 'The settings cannot be kept (') + (e && e.name ? e.name : e) + ').', true);
      return;
    }
    var p = new URLSearchParams(location.search);
    p.delete('language');
    p.delete('keys');
    p.delete('replay');
    p.delete('open');
    var q = p.toString();
    location.assign(location.pathname + (q ? '?' + q : ''));
  }
  way.changeTo = changeTo;

  function button(text, title, id) {
    var b = document.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;
    b.id = id;
    b.textContent = text;
    if (title) b.title = title;
    return b;
  }
  way.button = button;

  function panel() {
    var p = document.getElementById('sk-own-keys');
    if (p) {
      p.hidden = !p.hidden;
      return;
    }
    p = document.createElement('form');
    p.id = 'sk-own-keys';
    p.style.cssText = 'position:absolute;right:8px;bottom:34px;background:#111;border:1px solid #555;' +
      'padding:8px;display:grid;grid-template-columns:auto 5em;gap:4px 8px;color:#ddd;z-index:2';
    var inputs = {};
    KEYS.forEach(function (name) {
      var label = document.createElement('label');
      label.textContent = name;
      label.htmlFor = 'sk-own-' + name;
      var input = document.createElement('input');
      input.id = 'sk-own-' + name;
      input.name = name;
      input.maxLength = 8;
      input.value = settings[name] || '';
      input.placeholder = way.text('hry', 'game\'s');
      input.addEventListener('keydown', function (e) { e.stopPropagation(); });
      inputs[name] = input;
      p.appendChild(label);
      p.appendChild(input);
    });
    var label = document.createElement('label');
    label.textContent = way.text('pamatovat volby', 'remember');
    label.htmlFor = 'sk-own-remember';
    var remember = document.createElement('input');
    remember.type = 'checkbox';
    remember.id = 'sk-own-remember';
    remember.checked = settings.remember === 'yes';
    p.appendChild(label);
    p.appendChild(remember);
    var save = button(way.text('Ulozit a spustit znovu', 'Keep and start again'), '', 'sk-own-save');
    save.type = 'submit';
    save.style.gridColumn = '1 / 3';
    p.appendChild(save);
    p.addEventListener('submit', function (e) {
      e.preventDefault();
      var changes = { remember: remember.checked ? 'yes' : '' };
      KEYS.forEach(function (name) { changes[name] = inputs[name].value.trim().toLowerCase(); });
      changeTo(changes);
    });
    document.body.appendChild(p);
  }

  function setUp() {
    var bar = document.getElementById('sk-bar');
    if (!bar) return;
    var before = document.getElementById('sk-notice');
    var select = document.createElement('select');
    select.id = 'sk-language';
    select.tabIndex = -1;
    select.title = way.text('Jazyk hry', 'The game\'s language');
    select.style.cssText = 'font:inherit;color:#ddd;background:#333;border:1px solid #555';
    LANGUAGES.forEach(function (l) {
      var o = document.createElement('option');
      o.value = l[0];
      o.textContent = l[1];
      o.title = l[2];
      select.appendChild(o);
    });
    select.value = way.language();
    select.addEventListener('keydown', function (e) { e.stopPropagation(); });
    select.addEventListener('change', function () { changeTo({ language: select.value === 'cs' ? '' : select.value }); });
    bar.insertBefore(select, before);
    var keys = button(way.text('Klavesy', 'Keys'), way.text('Vlastni klavesy a pamatovani voleb', 'Keys of one\'s own, and remember'), 'sk-own-way');
    keys.addEventListener('click', function () { keys.blur(); panel(); });
    bar.insertBefore(keys, before);
    var line = document.createElement('span');
    line.id = 'sk-session';
    line.style.cssText = 'color:#5f5;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:50%';
    bar.appendChild(line);
    var style = document.createElement('style');
    // The bar's controls stay on one line; on a narrow bar the last are cut off, never
    // laid over the picture.
    style.textContent = '#sk-session[data-failed]{color:#f55}' +
      '#sk-bar{overflow:hidden}#sk-bar>button,#sk-bar>select{white-space:nowrap;flex-shrink:0}';
    document.head.appendChild(style);
    if (said.length) line.textContent = said.join(' | ');
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
  return way;
})();
