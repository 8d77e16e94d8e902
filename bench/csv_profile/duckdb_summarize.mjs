// Runs DuckDB's SUMMARIZE over one CSV file and prints its row count, so
// that the benchmark can time it beside quarn-csv.
import { DuckDBInstance } from '@duckdb/node-api';

const path = process.argv[2];
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const reader = await connection.runAndReadAll(
  `SUMMARIZE SELECT * FROM read_csv('${path.replaceAll("'", "''")}')`);
console.log(`duckdb: ${reader.getRows().length} summary rows`);
