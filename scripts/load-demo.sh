#!/usr/bin/env bash
# Fills public.documents of the database named by PGDATABASE (connection from
# the PG* environment) with the generated sample files, once.
#   load-demo.sh SAMPLES_DIR
set -euo pipefail
samples=${1:?samples folder (build/samples)}
manifest="$samples/manifest.tsv"
[ -f "$manifest" ] || { echo "no $manifest: build the project first" >&2; exit 1; }

psql_q() { PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 "$@"; }

psql_q <<'SQL'
create table if not exists public.documents (
  id serial primary key,
  name text,
  ext text,
  folder text,
  mime text,
  created timestamp,
  body bytea,
  note text
);
SQL

count=$(psql -X -At -c "select count(*) from public.documents")
if [ "$count" != "0" ]; then
  echo "documents already holds $count rows"
  exit 0
fi

day=1
{
  echo "begin;"
  while IFS=$'\t' read -r name ext folder mime note; do
    [ -n "$name" ] || continue
    file="$samples/$name.$ext"
    b64=$(base64 -w0 "$file")
    # Text kinds keep their content in the text column too.
    case "$mime" in
      text/*|application/xml|application/json) notevar="convert_from(decode(:'b64_$day', 'base64'), 'UTF8')" ;;
      *) notevar=":'note_$day'" ;;
    esac
    printf '\\set b64_%d %s\n' "$day" "$b64"
    printf '\\set note_%d %s\n' "$day" "'$(printf '%s' "$note" | sed "s/'/''/g")'"
    printf "insert into public.documents (name, ext, folder, mime, created, body, note) values ('%s', '%s', '%s', '%s', timestamp '2024-03-%02d 09:30:00', decode(:'b64_%d', 'base64'), %s);\n" \
      "$name" "$ext" "$folder" "$mime" "$day" "$day" "$notevar"
    day=$((day + 1))
  done < "$manifest"
  cat <<'SQL'
insert into public.documents (name, ext, folder, mime, created, body, note) values
  ('missing-scan', 'pdf', 'documents', 'application/pdf', timestamp '2024-04-01 08:00:00', null, 'The scan was never uploaded'),
  (null, null, null, null, null, null, 'A row without name and value'),
  ('draft', 'txt', 'documents', 'text/plain', timestamp '2024-04-02 17:45:00', null, null);
commit;
SQL
} | psql_q
echo "documents loaded: $(psql -X -At -c "select count(*) from public.documents") rows"
