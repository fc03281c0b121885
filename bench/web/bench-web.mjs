// The browser build beside the native one, in one run (never from ctest):
//   node bench/web/bench-web.mjs [--site build/web/site] [--native build/release/app/robotruck]
//        [--driver build/web/test-driver/node_modules] [--frames 1000] [--runs 3]
// Prints the download size as served (gzip), the time from opening the page to the consent
// screen, and the game's own CPU time per frame in the browser and natively with their ratio:
//  - the program headless at level 1 by its winning script: the run's time less a one-frame
//    run's (start-up), per frame, the median of --runs runs;
//  - bench_gameplay (bench/gameplay) at level 1 as shipped and with 100 monsters under load,
//    its browser build (cmake --build --preset web --target bench_gameplay_web) against the
//    native one (--native-bench, default build/release/bench/gameplay/bench_gameplay).
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const o = { site: `${root}/build/web/site`, native: `${root}/build/release/app/robotruck`,
            driver: `${root}/build/web/test-driver/node_modules`, frames: '1000', runs: '3',
            chromium: '/usr/bin/chromium',
            'native-bench': `${root}/build/release/bench/gameplay/bench_gameplay`,
            'web-bench': `${root}/build/web/bench` };
for (let i = 2; i < process.argv.length; i += 2) o[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const frames = Number(o.frames), runs = Number(o.runs);
// Level 1 played by its winning script, the briefing closed (an open briefing stands time still).
const scenarios = path.join(root, 'tests/scenario/levels');
const puppeteer = createRequire(path.join(path.resolve(o.driver), 'x.js'))('puppeteer-core');
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const mb = (bytes) => (bytes / 1048576).toFixed(2) + ' MB';

// Size as served: what a browser downloads with gzip.
let served = 0;
for (const f of fs.readdirSync(o.site)) {
  const bytes = fs.readFileSync(path.join(o.site, f));
  const gz = zlib.gzipSync(bytes, { level: 6 }).length;
  served += gz;
  console.log(`size  ${f.padEnd(16)} ${mb(bytes.length).padStart(10)} raw ${mb(gz).padStart(10)} served`);
}
console.log(`size  download total ${mb(served)} (goal at most 25 MB); native program ` +
            `${mb(fs.statSync(o.native).size)} and content beside it`);

const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x').pathname;
  if (url === '/bench.html') {
    // The benchmark's own page: its arguments from the address, its output kept for the test.
    res.writeHead(200, { 'Content-Type': 'text/html' });
    return res.end(`<!doctype html><script>
      window.Module = { arguments: new URLSearchParams(location.search).get('args').split(' '),
        output: [], print: (t) => Module.output.push(t), printErr: (t) => Module.output.push(t),
        onExit: (code) => { window.benchExit = code; }, locateFile: (f) => '/bench/' + f };
      </script><script src="/bench/bench_gameplay.js"></script>`);
  }
  const file = url.startsWith('/scenarios/') ? path.join(scenarios, url.slice(11))
             : url.startsWith('/bench/') ? path.join(o['web-bench'], url.slice(7)) : path.join(o.site, url);
  fs.readFile(file, (err, body) => {
    if (err) return res.writeHead(404).end();
    const type = { '.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html',
                   '.css': 'text/css' }[path.extname(file)] || 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type }).end(body);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const site = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await puppeteer.launch({ executablePath: o.chromium, headless: true,
  protocolTimeout: 600000,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'] });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function browserRun(args) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 915, height: 412, deviceScaleFactor: 2.6 });
  await page.goto(site + '?scenario=/scenarios/level1.json&args=' + encodeURIComponent(args.join(' ')));
  while (!(await page.evaluate(() => window.robotruckExitCode !== undefined))) await sleep(50);
  const ms = await page.evaluate(() => Module.mainEndedAt - Module.mainStartedAt);
  await context.close();
  return ms;
}
function nativeRun(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'robotruck-bench-'));
  const start = process.hrtime.bigint();
  execFileSync(o.native, [...args, '--scenario', path.join(scenarios, 'level1.json'), '--data-dir', dir],
               { stdio: 'ignore' });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  fs.rmSync(dir, { recursive: true, force: true });
  return ms;
}

// Page load to the consent screen, in a fresh profile each time.
const consent = [];
for (let i = 0; i < runs; i++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 915, height: 412, deviceScaleFactor: 2.6 });
  const start = Date.now();
  await page.goto(site);
  while (!(await page.evaluate(() => !!(window.Module && Module.tapTarget &&
                                        Module.tapTarget('ConsentCanvas/Consent/Dialog/YesButton')))))
    await sleep(20);
  consent.push((Date.now() - start) / 1000);
  await context.close();
}
console.log(`start page load to consent screen ${median(consent).toFixed(2)} s (median of ${runs})`);

const level = (n) => ['--headless', '--frame-time', '0.02', '--scene', 'GamePlay', '--level', '1',
                      '--frames', String(n), '--data-dir', '/tmp/bench'];
const perFrame = (run, args) => {
  const long = [], short = [];
  return (async () => {
    for (let i = 0; i < runs; i++) {
      long.push(await run(args(frames)));
      short.push(await run(args(1)));
    }
    return (median(long) - median(short)) / (frames - 1);
  })();
};
const web = await perFrame(browserRun, level);
const native = await perFrame(async (a) => nativeRun(a.filter((x, i, all) => x !== '--data-dir' && all[i - 1] !== '--data-dir')), level);
console.log(`frame level 1, headless: browser ${web.toFixed(3)} ms, native ${native.toFixed(3)} ms, ` +
            `ratio ${(web / native).toFixed(2)} (goal at most 1.6)`);
// bench_gameplay in both builds: its own measure of the frame, steady state, engine only.
const benchCases = [['level 1 as shipped', ['--only', 'shipped', '--runs', String(runs), '--frames', '300'],
                     /profiler off: ([\d.]+) us\/frame/, 1 / 1000],
                    ['100 monsters under load', ['--monsters', '100', '--frames', '300'],
                     /monsters: ([\d.]+) ms\/frame/, 1]];
if (fs.existsSync(path.join(o['web-bench'], 'bench_gameplay.js')) && fs.existsSync(o['native-bench'])) {
  for (const [name, args, pattern, toMs] of benchCases) {
    const native = execFileSync(o['native-bench'], args, { encoding: 'utf8' });
    const page = await browser.newPage();
    page.on('console', (m) => process.env.BENCH_DEBUG && console.log('page: ' + m.text()));
    page.on('pageerror', (e) => console.log('bench page error: ' + e));
    page.on('framenavigated', (f) => process.env.BENCH_DEBUG && console.log('navigated ' + f.url()));
    await page.goto(`http://127.0.0.1:${server.address().port}/bench.html?args=` + encodeURIComponent(args.join(' ')));
    while (!(await page.evaluate(() => window.benchExit !== undefined))) await sleep(100);
    const web = (await page.evaluate(() => Module.output.join('\n')));
    await page.close();
    const n = Number((native.match(pattern) || [])[1]) * toMs, w = Number((web.match(pattern) || [])[1]) * toMs;
    console.log(`frame ${name}, bench_gameplay: browser ${w.toFixed(3)} ms, native ${n.toFixed(3)} ms, ` +
                `ratio ${(w / n).toFixed(2)} (goal at most 1.6)`);
  }
} else {
  console.log('frame bench_gameplay: not built for both (see the top of this file)');
}
await browser.close();
server.close();
