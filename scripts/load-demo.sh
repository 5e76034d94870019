#!/usr/bin/env bash
# Fills public.documents (values in bytea) and public.scans (the same files
# as large objects) of the database named by PGDATABASE (connection from the
# PG* environment) with the generated sample files, once.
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

# The same files as large objects, referred to from an lo column (an oid
# column where the server lacks the contrib module lo), once.
load_scans() {
  local kind=oid
  if psql_q -c "create extension if not exists lo" 2>/dev/null; then kind=lo; fi
  psql_q -c "create table if not exists public.scans (id serial primary key, name text, ext text, mime text, data $kind)"
  if [ "$kind" = lo ]; then
    # The module's trigger unlinks an object its row no longer refers to.
    psql_q -c "create or replace trigger scans_data before update or delete on public.scans for each row execute function lo_manage(data)"
  fi
  local n
  n=$(psql -X -At -c "select count(*) from public.scans")
  if [ "$n" != "0" ]; then
    echo "scans already holds $n rows"
    return
  fi
  local i=1
  {
    echo "begin;"
    while IFS=$'\t' read -r name ext folder mime note; do
      [ -n "$name" ] || continue
      printf '\\set b64_%d %s\n' "$i" "$(base64 -w0 "$samples/$name.$ext")"
      printf "insert into public.scans (name, ext, mime, data) values ('%s', '%s', '%s', lo_from_bytea(0, decode(:'b64_%d', 'base64')));\n" \
        "$name" "$ext" "$mime" "$i"
      i=$((i + 1))
    done < "$manifest"
    echo "commit;"
  } | psql_q
  echo "scans loaded: $(psql -X -At -c "select count(*) from public.scans") rows"
}
load_scans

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
