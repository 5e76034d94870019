#!/bin/sh
# Stands in for crontab(1) in the tests: the table lives in $FAKE_CRONTAB.
# FAKE_CRONTAB_READ_ERROR / FAKE_CRONTAB_WRITE_ERROR make -l / - fail with
# that text, as a crontab that may not be used would.
table="$FAKE_CRONTAB"
case "$1" in
-l)
  if [ -n "$FAKE_CRONTAB_READ_ERROR" ]; then
    echo "$FAKE_CRONTAB_READ_ERROR" >&2
    exit 1
  fi
  if [ ! -e "$table" ]; then
    echo "no crontab for $(id -un)" >&2
    exit 1
  fi
  cat "$table"
  ;;
-)
  if [ -n "$FAKE_CRONTAB_WRITE_ERROR" ]; then
    cat >/dev/null
    echo "$FAKE_CRONTAB_WRITE_ERROR" >&2
    exit 1
  fi
  cat >"$table.new" && mv "$table.new" "$table"
  ;;
*)
  echo "usage: crontab -l | crontab -" >&2
  exit 1
  ;;
esac
