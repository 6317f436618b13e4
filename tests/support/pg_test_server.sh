#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, in a folder of its own, listening on the loopback
# address only. ctest starts it before the tests that need it and stops it after them.
#   pg_test_server.sh start|stop|kill|restart FOLDER
# start writes FOLDER/conninfo (a libpq connection string with a password); the server's own
# files live in a temporary folder that the postgres account can reach (FOLDER/server names it).
# kill stops the server at once, as a crash or a pulled cable would; restart starts it again on
# the same port.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server programs not found (package postgresql)"; exit 1; }

# The server refuses to run as root; as root it runs as the postgres account.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); fi

server=""
[ -f "$dir/server" ] && server=$(cat "$dir/server")
pg_ctl() { "${as_owner[@]}" "$bindir/pg_ctl" -D "$server/pgdata" -l "$server/server.log" "$@"; }

start_on() {  # port
  pg_ctl -w -t 30 -o "-c listen_addresses=127.0.0.1 -c port=$1 -c unix_socket_directories='$server'" start >/dev/null
}

case "$action" in
  start)
    if [ -n "$server" ] && [ -f "$server/pgdata/postmaster.pid" ]; then
      pg_ctl -m immediate stop >/dev/null 2>&1 || true
    fi
    [ -n "$server" ] && rm -rf "$server"
    rm -rf "$dir"
    mkdir -p "$dir"
    server=$(mktemp -d /tmp/dravon-pg.XXXXXX)
    echo "$server" > "$dir/server"
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    printf '%s\n' "$password" > "$server/pwfile"
    if [ ${#as_owner[@]} -gt 0 ]; then chown -R postgres "$server"; fi
    "${as_owner[@]}" "$bindir/initdb" -D "$server/pgdata" -U dravon --pwfile="$server/pwfile" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --no-locale >/dev/null
    port=""
    for p in $(seq 55432 55532); do
      if start_on "$p" 2>/dev/null; then port=$p; break; fi
    done
    [ -n "$port" ] || { echo "no free port for the test server"; cat "$server/server.log"; exit 1; }
    echo "$port" > "$dir/port"
    echo "host=127.0.0.1 port=$port dbname=postgres user=dravon password=$password connect_timeout=5" > "$dir/conninfo"
    echo "PostgreSQL test server on 127.0.0.1:$port ($dir)"
    ;;
  stop)
    if [ -n "$server" ]; then
      [ -f "$server/pgdata/postmaster.pid" ] && pg_ctl -m fast stop >/dev/null || true
      rm -rf "$server"
    fi
    ;;
  kill)
    pg_ctl -m immediate stop >/dev/null
    ;;
  restart)
    start_on "$(cat "$dir/port")"
    ;;
  *)
    echo "usage: $0 start|stop|kill|restart FOLDER"; exit 2 ;;
esac
