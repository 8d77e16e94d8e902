// Times graphql-js parsing and validating one SDL file (buildSchema plus
// validateSchema), the file already read; prints the best of the runs in
// milliseconds. With a third argument "first" it prints the first run (a
// fresh process, before the JIT has warmed up) and then the best.
const fs = require('fs');
const { buildSchema, validateSchema } = require('graphql');

const [path, runsText, mode] = process.argv.slice(2);
const text = fs.readFileSync(path, 'utf8');
const runs = Number(runsText || 10);
let best = Infinity;
let first = 0;
for (let i = 0; i < runs; i++) {
  const start = process.hrtime.bigint();
  const errors = validateSchema(buildSchema(text));
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (errors.length) throw new Error(errors[0].message);
  if (i === 0) first = ms;
  best = Math.min(best, ms);
}
console.log(mode === 'first' ? `${first.toFixed(1)} ${best.toFixed(1)}` : best.toFixed(1));
