// Plays the browser build in Debian's Chromium at a phone's size, by touch, over the DevTools
// protocol, and checks what a player would see and keep:
//   node browser-test.mjs --site build/web/site --source . --driver DIR [--native PROGRAM]
//                         [--screenshots DIR] [--chromium /usr/bin/chromium] [--part NAME]
// DIR holds puppeteer-core (scripts/web installs it). The parts, each in a fresh browser profile:
// touch (first start to level 1 by touch), level1 (the winning script, then a reload), saves
// (writes cut short), log (headless log against the native one; needs --native); all by default.
// Prints one line per check and, last, "N passed, N failed"; exits non-zero when a check fails.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

// The pictures go where the window tests put theirs when ROBOTRUCK_SCREENSHOT_DIR is set.
const options = { chromium: '/usr/bin/chromium', screenshots: process.env.ROBOTRUCK_SCREENSHOT_DIR || '',
                  part: 'all' };
for (let i = 2; i < process.argv.length; i += 2)
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const needed of ['site', 'source', 'driver'])
  if (!options[needed]) throw new Error(`--${needed} is needed`);
if (!fs.existsSync(path.join(options.site, 'robotruck.wasm')))
  throw new Error(`no browser build in ${options.site}: run scripts/web first`);
const puppeteer = createRequire(path.join(path.resolve(options.driver), 'x.js'))('puppeteer-core');

// The phone: 915 x 412 CSS pixels in landscape at a device pixel ratio of 2.6, touch only.
const phone = {
  viewport: { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
              isLandscape: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) ' +
             'Chrome/120.0 Mobile Safari/537.36',
};

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}${detail ? ' (' + detail + ')' : ''}`);
  return ok;
}
// A save as the game writes it: its digest is over the text with an empty digest field.
function saveText(level, coins) {
  const body = `{\n    "Level": ${level},\n    "Coins": ${coins},\n    "hashOfSaveData": "@"\n}`;
  return body.replace('@', crypto.createHash('sha256').update(body.replace('@', '')).digest('hex'));
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The site, the level scripts beside it, on a port of localhost only.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.json': 'application/json' };
const roots = { '/scenarios/': path.join(options.source, 'tests/scenario/levels') };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://localhost');
  let file = path.join(options.site, url.pathname === '/' ? 'index.html' : url.pathname);
  for (const [prefix, dir] of Object.entries(roots))
    if (url.pathname.startsWith(prefix)) file = path.join(dir, url.pathname.slice(prefix.length));
  fs.readFile(file, (err, body) => {
    if (err) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-cache' });
    res.end(body);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const site = `http://127.0.0.1:${server.address().port}/index.html`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'robotruck-browser-'));
const browser = await puppeteer.launch({
  executablePath: options.chromium,
  headless: true,
  userDataDir: profile,
  protocolTimeout: 240000,
  // WebGL 2 without a GPU; root in CI has no sandbox.
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
         '--ignore-gpu-blocklist', '--autoplay-policy=user-gesture-required'],
});

const problems = [];
async function openPage(query = '') {
  const page = await browser.newPage();
  await page.emulate(phone);
  page.log = [];
  page.on('console', (m) => {
    page.log.push(m.text());
    if (m.type() === 'error') problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  const started = Date.now();
  await page.goto(site + query);
  page.started = started;
  page.cdp = await page.createCDPSession();
  return page;
}

// The game answers where its buttons and controls are; the test then touches there.
const target = (page, what) =>
  page.evaluate((p) => (window.Module && Module.tapTarget ? Module.tapTarget(p) : null), what);
async function waitFor(page, condition, seconds, what) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const value = await condition();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`waited ${seconds} s for ${what}`);
}
const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
async function touch(page, type, points) {
  await page.cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
async function tap(page, rect) {
  const p = { ...centre(rect), id: 1 };
  await touch(page, 'touchStart', [p]);
  await sleep(80);
  await touch(page, 'touchEnd', []);
}
// Taps `path` when it can be tapped, closing the advertisements that come first, and taps again
// if the screen has not moved on: on a busy machine a screen can change between the question and
// the touch (a fade still covering it).
async function tapThrough(page, what, seconds = 90) {
  await waitFor(page, async () => {
    const ad = await target(page, 'advertisement/close');
    if (ad) {
      await tap(page, ad);
      await sleep(300);
      return false;
    }
    const rect = await target(page, what);
    if (!rect) return false;
    console.log(`# tapping ${what}`);
    await tap(page, rect);
    for (let i = 0; i < 40; i++) {
      await sleep(100);
      if (!(await target(page, what))) return true;
    }
    return false;
  }, seconds, what);
  await sleep(300);
}
const control = (page, name) =>
  page.evaluate((n) => Module.controlValue(n), name);

// A screenshot's pixels, measured in the page itself: how many colours, how bright, and whether
// a rectangle (a HUD control) holds more than one colour.
async function shoot(page, name, region) {
  const png = await page.screenshot({ type: 'png' });
  if (options.screenshots) fs.writeFileSync(path.join(options.screenshots, name), png);
  return page.evaluate(async (data, r, ratio) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97)
      colours.add((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3);
    let regionColours = 0;
    if (r) {
      const seen = new Set();
      const x0 = Math.floor(r.x * ratio), y0 = Math.floor(r.y * ratio);
      const w = Math.floor(r.w * ratio), h = Math.floor(r.h * ratio);
      const part = context.getImageData(x0, y0, Math.max(1, w), Math.max(1, h)).data;
      for (let i = 0; i < part.length; i += 4) seen.add(part[i] << 16 | part[i + 1] << 8 | part[i + 2]);
      regionColours = seen.size;
    }
    return { width: image.width, height: image.height, colours: colours.size, regionColours };
  }, Buffer.from(png).toString('base64'), region || null, phone.viewport.deviceScaleFactor);
}
const readData = (page, file) =>
  page.evaluate((f) => {
    try {
      return Module.FS.readFile(f, { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  }, file);
const dataReady = (page) =>
  waitFor(page, () => page.evaluate(() => window.Module && Module.data && Module.data.state !== 'loading' &&
                                          Module.FS && Module.calledRun), 60, 'the saved data');
const settled = (page) =>
  waitFor(page, () => page.evaluate(() => !Module.data.syncing), 30, 'the saved data written');

const runs = {};
const part = (name) => options.part === 'all' || options.part === name;
try {
  let page;
  if (part('touch')) {
  console.log('# 1. A first start');
  // 1. A first start on the phone: consent, main menu, player and level selection, by touch.
  page = await openPage();
  const consent = await waitFor(page, () => target(page, 'ConsentCanvas/Consent/Dialog/YesButton'),
                                120, 'the consent screen');
  runs.consentSeconds = (Date.now() - page.started) / 1000;
  check(true, 'the consent screen is up', `${runs.consentSeconds.toFixed(2)} s after the page opened`);
  const first = await shoot(page, 'web-consent.png');
  check(first.width === Math.round(915 * 2.6) && first.height === Math.round(412 * 2.6),
        'the canvas is drawn at the device pixel ratio', `${first.width}x${first.height}`);
  check(first.colours > 8, 'the consent screen is not blank', `${first.colours} colours`);
  const sound = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext
                                              ? Module.SDL2.audioContext.state : 'none'));
  // A browser holds sound back until a gesture (this headless one may not): held back here, the
  // first tap must start it.
  await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.suspend());
  const soundBefore = await sound();
  await tapThrough(page, 'ConsentCanvas/Consent/Dialog/YesButton');
  const soundAfter = await sound();
  check(soundBefore === 'suspended' && soundAfter === 'running', 'the sound starts with the first tap',
        `${soundBefore}, then ${soundAfter}`);
  for (const step of ['MenuCanvas/PlayButton', 'SelectionCanvas/PlayButton', 'LevelCanvas/Levels/Level1',
                      'GameCanvas/Description/CloseButton'])
    await tapThrough(page, step);
  check(true, 'consent, menu, player and level selection tapped through into level 1');

  // Two fingers at once: one pushes the move stick up, the other holds Sprint.
  const stick = await waitFor(page, () => target(page, 'GameCanvas/Orvan/Controls0/MoveStick'), 20,
                              'the move stick');
  const sprint = await target(page, 'GameCanvas/Orvan/Controls0/TPSControls/SprintButton');
  const s = centre(stick);
  await touch(page, 'touchStart', [{ ...s, id: 1 }]);
  await sleep(100);
  await touch(page, 'touchMove', [{ x: s.x, y: s.y - stick.h, id: 1 }]);
  if (sprint)
    await touch(page, 'touchStart', [{ x: s.x, y: s.y - stick.h, id: 1 }, { ...centre(sprint), id: 2 }]);
  await sleep(400);
  const up = await control(page, 'Joystick Move Y');
  const sprinting = await control(page, 'Sprint');
  check(up > 0.5, 'a finger on the move stick moves the robot', `Joystick Move Y ${up}`);
  check(!sprint || sprinting === 1, 'a second finger holds Sprint at the same time',
        sprint ? `Sprint ${sprinting}` : 'no sprint button on screen');
  const pause = await target(page, 'GameCanvas/HUD/PauseButton');
  const level = await shoot(page, 'web-level1.png', pause);
  check(level.colours > 30, 'level 1 is drawn', `${level.colours} colours`);
  check(pause && level.regionColours > 1, 'the HUD is drawn', `pause button with ${level.regionColours} colours`);
  await touch(page, 'touchEnd', []);
  await sleep(300);
  check(await control(page, 'Joystick Move Y') === 0, 'lifting the fingers lets the stick go');
  // A desktop browser's keyboard reaches the same controls.
  await page.keyboard.down('KeyW');
  await sleep(300);
  const keyed = await control(page, 'Joystick Move Y');
  await page.keyboard.up('KeyW');
  check(keyed > 0.5, 'the W key moves the robot as the stick does', `Joystick Move Y ${keyed}`);
  // Held upright, the phone is asked to turn sideways.
  await page.setViewport({ ...phone.viewport, width: 412, height: 915, isLandscape: false });
  await sleep(300);
  const hint = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
  await shoot(page, 'web-rotate.png');
  check(hint !== 'none', 'an upright phone is asked to turn', `hint ${hint}`);
  await page.close();
  }

  if (part('level1')) {
  console.log('# 2. The level-1');
  // 2. The level-1 winning script in the page's window, then its save after a reload.
  page = await openPage('?scenario=/scenarios/level1.json&args=--frame-time 0.05 --scene GamePlay ' +
                        '--level 1 --seconds 28 --log-file /tmp/run.log');
  // The level's end panel, drawn while the script's last seconds run.
  const next = await waitFor(page, () => target(page, 'GameCanvas/LevelComplete/NextButton'), 200,
                             'the level complete panel');
  const won = await shoot(page, 'web-level1-won.png', next);
  check(won.colours > 30 && won.regionColours > 1, 'the level complete panel is drawn',
        `${won.colours} colours, Next button with ${won.regionColours}`);
  await waitFor(page, () => page.evaluate(() => window.robotruckExitCode !== undefined), 200,
                'the level-1 script to end');
  const code = await page.evaluate(() => window.robotruckExitCode);
  const log = (await readData(page, '/tmp/run.log')) || '';
  check(code === 0, 'the level-1 script ran to its end', `exit code ${code}`);
  check(/level 1, character 0: won/.test(log), 'level 1 is won in the browser',
        (log.match(/summary: scene.*/) || ['no summary'])[0]);
  await settled(page);
  const saved = await readData(page, '/data/SavedGame.json');
  await page.close();

  page = await openPage();
  await dataReady(page);
  const reloaded = await readData(page, '/data/SavedGame.json');
  check(saved && reloaded === saved && /"Level": 2/.test(reloaded),
        'the save holds level 2 after a reload', reloaded ? reloaded.replace(/\s+/g, ' ') : 'no save');
  await page.close();
  }

  if (part('saves')) {
  // A save as the game writes it, kept in IndexedDB.
  page = await openPage();
  await dataReady(page);
  const saved = saveText(3, 40);

  console.log('# 3. A write cut');
  // 3. A write cut short: the page's transaction to IndexedDB is aborted, as closing the tab does.
  // The page is told that the write failed.
  const damaged = saveText(7, 40);
  const writeAsTheGame = (p, text) => p.evaluate((t) => {
    Module.FS.writeFile('/data/SavedGame.json.tmp-web', t);
    Module.FS.rename('/data/SavedGame.json.tmp-web', '/data/SavedGame.json');
  }, text);
  await writeAsTheGame(page, saved);
  await page.evaluate(() => Module.persistData());
  await settled(page);
  await page.close();
  page = await openPage();
  await dataReady(page);
  check(await readData(page, '/data/SavedGame.json') === saved, 'a written save is there after a reload');
  // Every write transaction is aborted once its requests are queued, before it can commit.
  await page.evaluate(() => {
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (...args) {
      const t = transaction.apply(this, args);
      if (args[1] === 'readwrite') queueMicrotask(() => t.abort());
      return t;
    };
    for (const db of Object.values(Module.IDBFS.dbs)) delete db.transaction;  // the prototype's
    for (const db of Object.values(Module.IDBFS.dbs)) db.robotruckWatched = false;
  });
  await writeAsTheGame(page, damaged);
  await page.evaluate(() => Module.persistData());
  await settled(page);
  check(await page.evaluate(() => Module.data.error !== null), 'the page knows the write failed');
  await page.close();
  page = await openPage();
  await dataReady(page);
  check(await readData(page, '/data/SavedGame.json') === saved,
        'a write cut short leaves the old save whole');

  console.log('# 4. The tab closed');
  // 4. The tab closed while the write goes: the next start finds the old save or the new one.
  const newer = saveText(3, 41);
  await writeAsTheGame(page, newer);
  await page.evaluate(() => Module.persistData());
  await page.close({ runBeforeUnload: false });
  page = await openPage();
  await dataReady(page);
  const after = await readData(page, '/data/SavedGame.json');
  check(after === saved || after === newer, 'a tab closed during a write leaves the old or the new save',
        after === newer ? 'new' : after === saved ? 'old' : String(after));
  await page.close();
  }

  // 5. A usage error is thrown and caught by the command line's reader, as natively: exceptions
  // work in the browser build (exit status 2, not an abort).
  if (part('log')) {
    console.log('# 5. A usage error');
    page = await openPage('?args=' + encodeURIComponent('--headless --no-such-option'));
    await waitFor(page, () => page.evaluate(() => window.robotruckExitCode !== undefined), 60,
                  'the run with a usage error to end');
    const code = await page.evaluate(() => window.robotruckExitCode);
    await page.close();
    check(code === 2, 'an unknown option ends the run with exit status 2', `exit ${code}`);
  }

  // 6. The same script headless in the browser and natively gives the same game log.
  if (part('log') && options.native) {
    console.log('# 6. The same script');
    const args = ['--headless', '--frame-time', '0.05', '--scene', 'GamePlay', '--level', '1',
                  '--seconds', '28'];
    page = await openPage('?scenario=/scenarios/level1.json&args=' +
                          encodeURIComponent([...args, '--data-dir', '/tmp/fresh', '--log-file',
                                              '/tmp/run.log'].join(' ')));
    await waitFor(page, () => page.evaluate(() => window.robotruckExitCode !== undefined), 120,
                  'the headless run to end');
    const web = ((await readData(page, '/tmp/run.log')) || '')
      .replaceAll('/tmp/fresh', 'DATA').replaceAll('/tmp/scenario.json', 'SCENARIO');
    await page.close();
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'robotruck-native-'));
    const scenario = path.join(options.source, 'tests/scenario/levels/level1.json');
    execFileSync(options.native, [...args, '--scenario', scenario, '--data-dir', dir, '--log-file',
                                  path.join(dir, 'run.log')], { stdio: 'ignore' });
    const native = fs.readFileSync(path.join(dir, 'run.log'), 'utf8')
      .replaceAll(dir, 'DATA').replaceAll(scenario, 'SCENARIO');
    fs.rmSync(dir, { recursive: true, force: true });
    const a = web.split('\n'), b = native.split('\n');
    const first = a.findIndex((line, i) => line !== b[i]);
    check(web === native && web.length > 0, 'the browser plays the level script as the native build does',
          web === native ? `${a.length} lines` : `line ${first + 1}: browser "${a[first]}", native "${b[first]}"`);
  }
} catch (e) {
  check(false, 'the browser run', e.stack || String(e));
} finally {
  check(problems.length === 0, 'no console errors', problems.slice(0, 3).join(' | '));
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (runs.consentSeconds) console.log(`page load to consent screen: ${runs.consentSeconds.toFixed(2)} s`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
