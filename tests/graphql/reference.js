// Runs the reference GraphQL implementation over schema files and prints,
// per file, "<path>\tACCEPT" or "<path>\tREJECT\t<first message>": the
// schema is built from the SDL and then validated, as a server would.
const fs = require('fs');
const { buildSchema, validateSchema } = require('graphql');

for (const path of process.argv.slice(2)) {
  let verdict;
  try {
    const errors = validateSchema(buildSchema(fs.readFileSync(path, 'utf8')));
    verdict = errors.length ? 'REJECT\t' + errors[0].message : 'ACCEPT';
  } catch (e) {
    verdict = 'REJECT\t' + String(e.message).split('\n')[0];
  }
  console.log(path + '\t' + verdict);
}
