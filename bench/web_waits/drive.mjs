import { chromium } from '/work/wt/web/node_modules/playwright-core/index.mjs';
import fs from 'fs';
const cpu = (pid) => { let t=0; for (const p of fs.readdirSync('/proc')) { if(!/^\d+$/.test(p)) continue; try { const s=fs.readFileSync(`/proc/${p}/stat`,'utf8'); const f=s.slice(s.lastIndexOf(')')+2).split(' '); const cmd=fs.readFileSync(`/proc/${p}/cmdline`,'utf8'); if(cmd.includes('chromium')&&cmd.includes('--type=renderer')) t+= (+f[11])+(+f[12]); } catch{} } return t/100; };
const b = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--disable-gpu','--disable-quic','--no-first-run','--disable-background-networking','--disable-component-update','--disable-sync'] });
const page = await b.newPage();
await page.goto('http://127.0.0.1:8765/index.html');
await page.waitForFunction(() => Module.calledRun);
await page.evaluate('runAsync(0,1,3000)'); await page.waitForTimeout(2000); console.log('isolated', await page.evaluate(() => crossOriginIsolated));
for (const [name, fn] of [['asyncify catch-up', (ms,n)=>`runAsync(0,${ms},${n})`], ['asyncify plain sleep', (ms,n)=>`runAsync(1,${ms},${n})`], ['worker Atomics.wait', (ms,n)=>`runWorker(${ms},${n})`]]) {
  for (const ms of [1, 20]) {
    const n = ms == 1 ? 5000 : 250;
    const c0 = cpu(); const t0 = Date.now();
    const r = await page.evaluate(fn(ms, n));
    const c1 = cpu(); const wall = (Date.now()-t0)/1000;
    console.log(name, ms+'ms', 'ticks/s', r.rate.toFixed(1), 'of', r.expected, 'ratio', (r.rate/r.expected).toFixed(4), 'p50', r.p50.toFixed(2), 'p99', r.p99.toFixed(2), 'max', r.max.toFixed(2), 'renderer cpu', ((c1-c0)/wall*100).toFixed(1)+'%');
  }
}
await b.close();
