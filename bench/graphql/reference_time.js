// Times graphql-js parsing and validating one SDL file (buildSchema plus
// validateSchema), the file already read; prints the best of the runs in
// milliseconds.
const fs = require('fs');
const { buildSchema, validateSchema } = require('graphql');

const [path, runsText] = process.argv.slice(2);
const text = fs.readFileSync(path, 'utf8');
const runs = Number(runsText || 10);
let best = Infinity;
for (let i = 0; i < runs; i++) {
  const start = process.hrtime.bigint();
  const errors = validateSchema(buildSchema(text));
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (errors.length) throw new Error(errors[0].message);
  best = Math.min(best, ms);
}
console.log(best.toFixed(1));
