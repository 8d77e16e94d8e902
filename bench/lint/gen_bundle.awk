# Writes a deterministic bundle of n concept documents under root: nested
# folders of 100 documents each, every document with a frontmatter, a
# Columns table with a Description column and a few links, some broken.
# Usage: awk -v root=DIR -v n=100000 -f gen_bundle.awk
function doc_path(i) {
  return sprintf("tables/g%03d/s%d/t%06d.md", int(i / 1000) % 100, int(i / 100) % 10, i)
}
function doc_id(i) {
  return sprintf("/tables/g%03d/s%d/t%06d.md", int(i / 1000) % 100, int(i / 100) % 10, i)
}
BEGIN {
  srand(42)
  print "---\nquarn_version: \"0.1\"\n---\n# Benchmark bundle\n" > (root "/index.md")
  close(root "/index.md")
  for (g = 0; g < 100; g++) {
    for (s = 0; s < 10; s++) dirs = dirs sprintf(" %s/tables/g%03d/s%d", root, g, s)
  }
  system("mkdir -p" dirs)
  for (i = 0; i < n; i++) {
    file = root "/" doc_path(i)
    placeholder = (i % 3 == 0)
    desc = placeholder ? sprintf("CSV file t%06d.csv", i) : sprintf("Orders of region %d, one row per order line", i % 97)
    printf "---\ntype: CSV File\ntitle: t%06d\ndescription: %s\nresource: data/t%06d.csv\ntags:\n    - csv\n    - table\ngenerated:\n    by: quarn-csv\n    at: \"2026-01-01T00:00:00Z\"\ncontent_hash: %064d\n---\n", i, desc, i, i > file
    printf "# t%06d\n\nGenerated from data/t%06d.csv.\n\n# Columns\n\n| Column | Type | Description |\n|--------|------|-------------|\n", i, i > file
    for (c = 0; c < 6; c++) {
      printf "| col_%d | %s | %s |\n", c, (c % 2 ? "TEXT" : "INTEGER"), ((i + c) % 4 ? "Value " c : "") > file
    }
    printf "\n## Related\n\n" > file
    printf "- see [next](%s) and [prev](%s)\n", doc_id((i + 1) % n), doc_id((i + n - 1) % n) > file
    printf "- joins [far](%s#columns)\n", doc_id(int(rand() * n)) > file
    if (i % 10 == 0) printf "- [missing](../missing_%d.md) and [docs](https://example.com/x.md)\n", i > file
    close(file)
  }
}
