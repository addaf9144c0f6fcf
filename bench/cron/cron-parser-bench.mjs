// The reference side of the cron next-run benchmark: the same schedules, start instant, zone and two modes as
// CronParserBench.cpp, measured through the npm cron-parser package.
import { readFileSync } from 'node:fs';
import { CronExpressionParser } from 'cron-parser';

const zone = process.env.TZ || 'Europe/Berlin';
const stepsBeforeRestart = 100;
const minSeconds = Number(process.env.MIN_SECONDS || 1.0);

const expressions = readFileSync(new URL('./expressions.txt', import.meta.url), 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'));
// 2027-06-10 10:00 UTC (noon in Europe/Berlin), as in the C++ side.
const base = new Date('2027-06-10T12:00:00+02:00');

function measure(name, body) {
    // Warm up the JIT, then run whole batches until the minimum time has passed. Reported like Google Benchmark:
    // wall time and CPU time per operation, items per second by CPU time.
    body(2000);
    let operations = 0;
    const cpuStarted = process.cpuUsage();
    const started = process.hrtime.bigint();
    let elapsed = 0;
    while (elapsed < minSeconds) {
        operations += body(1000);
        elapsed = Number(process.hrtime.bigint() - started) / 1e9;
    }
    const cpu = process.cpuUsage(cpuStarted);
    const cpuSeconds = (cpu.user + cpu.system) / 1e6;
    const wallNs = (elapsed * 1e9) / operations;
    const cpuNs = (cpuSeconds * 1e9) / operations;
    console.log(`${name.padEnd(40)} ${wallNs.toFixed(0).padStart(10)} ns ${cpuNs.toFixed(0).padStart(10)} ns `
        + `${String(operations).padStart(10)} items_per_second=${(operations / cpuSeconds / 1000).toFixed(3)}k/s`);
}

function freshParseAndFirstNext(name, expressions) {
    let freshIndex = 0;
    measure(name, (count) => {
        for (let i = 0; i < count; ++i) {
            const interval = CronExpressionParser.parse(expressions[freshIndex], { currentDate: base, tz: zone });
            interval.next();
            if (++freshIndex === expressions.length) {
                freshIndex = 0;
            }
        }
        return count;
    });
}

function successiveNext(name, expressions) {
    const intervals = expressions.map((text) => CronExpressionParser.parse(text, { currentDate: base, tz: zone }));
    const steps = new Array(intervals.length).fill(0);
    const windowEnd = base.getTime() + 367 * 86400000;
    let successiveIndex = 0;
    measure(name, (count) => {
        for (let i = 0; i < count; ++i) {
            const interval = intervals[successiveIndex];
            const next = interval.next();
            // Restart where the C++ side restarts: after a fixed number of steps or past its search window.
            if (++steps[successiveIndex] >= stepsBeforeRestart || next.getTime() > windowEnd) {
                interval.reset(base);
                steps[successiveIndex] = 0;
            }
            if (++successiveIndex === intervals.length) {
                successiveIndex = 0;
            }
        }
        return count;
    });
}

freshParseAndFirstNext('cron-parser/freshParseAndFirstNext', expressions);
successiveNext('cron-parser/successiveNext', expressions);
expressions.forEach((text, i) => {
    freshParseAndFirstNext(`cron-parser/fresh/${i}`, [text]);
    successiveNext(`cron-parser/successive/${i}`, [text]);
});
