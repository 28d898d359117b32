#!/usr/bin/env bash
# Throwaway test peers on loopback: a PostgreSQL 15 cluster in a temporary directory, an FTP
# server (pyftpdlib) and an SMTP server (aiosmtpd). Sourced by test.sh:
#   start_peers   starts them and exports LUMORA_TEST_* variables
#   stop_peers    stops them and removes their files (also safe when start failed half-way)

PEERS_DIR=""
FTP_PID=""
SMTP_PID=""
PG_BIN=""
PG_RUNAS=()
# Debian's own interpreter: a python3 earlier on PATH may lack the Debian modules.
SYS_PY=/usr/bin/python3

free_port() {
  "$SYS_PY" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

wait_port() { # port seconds
  local port=$1 tries=$(( $2 * 10 ))
  while ! "$SYS_PY" -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(('127.0.0.1',$port)))" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && return 1
    sleep 0.1
  done
}

start_peers() {
  PEERS_DIR=$(mktemp -d /tmp/lumora-peers.XXXXXX)
  chmod 755 "$PEERS_DIR"

  # PostgreSQL refuses to run as root: run it as the postgres account then.
  PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ -z "$PG_BIN" ]; then echo "PostgreSQL server binaries not found" >&2; return 1; fi
  mkdir -p "$PEERS_DIR/pg"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$PEERS_DIR/pg"
    PG_RUNAS=(runuser -u postgres --)
  fi
  local pg_port; pg_port=$(free_port)
  "${PG_RUNAS[@]}" "$PG_BIN/initdb" -D "$PEERS_DIR/pg/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$PEERS_DIR/pg-init.log" 2>&1 \
    || { cat "$PEERS_DIR/pg-init.log" >&2; return 1; }
  "${PG_RUNAS[@]}" "$PG_BIN/pg_ctl" -D "$PEERS_DIR/pg/data" -l "$PEERS_DIR/pg/server.log" -w -t 60 \
    -o "-p $pg_port -k $PEERS_DIR/pg -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$PEERS_DIR/pg/server.log" >&2; return 1; }
  export LUMORA_TEST_PG_URL="postgresql://postgres@127.0.0.1:$pg_port/postgres"

  local ftp_port; ftp_port=$(free_port)
  mkdir -p "$PEERS_DIR/ftp"
  "$SYS_PY" -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -w -d "$PEERS_DIR/ftp" -u lumora -P lumora \
    >"$PEERS_DIR/ftp.log" 2>&1 &
  FTP_PID=$!
  wait_port "$ftp_port" 20 || { echo "FTP test server did not start" >&2; cat "$PEERS_DIR/ftp.log" >&2; return 1; }
  export LUMORA_TEST_FTP_URL="ftp://127.0.0.1:$ftp_port/"
  export LUMORA_TEST_FTP_USER=lumora LUMORA_TEST_FTP_PASSWORD=lumora
  export LUMORA_TEST_FTP_DIR="$PEERS_DIR/ftp"

  local smtp_port; smtp_port=$(free_port)
  # The mailbox handler writes a maildir; it makes its tmp, new and cur folders only when it
  # creates the directory itself, so they are made here with it.
  mkdir -p "$PEERS_DIR/mail/tmp" "$PEERS_DIR/mail/new" "$PEERS_DIR/mail/cur"
  "$SYS_PY" -m aiosmtpd -n -l "127.0.0.1:$smtp_port" -c aiosmtpd.handlers.Mailbox "$PEERS_DIR/mail" \
    >"$PEERS_DIR/smtp.log" 2>&1 &
  SMTP_PID=$!
  wait_port "$smtp_port" 20 || { echo "SMTP test server did not start" >&2; cat "$PEERS_DIR/smtp.log" >&2; return 1; }
  export LUMORA_TEST_SMTP_URL="smtp://127.0.0.1:$smtp_port"
  export LUMORA_TEST_MAIL_DIR="$PEERS_DIR/mail"
  echo "Test peers: PostgreSQL :$pg_port, FTP :$ftp_port, SMTP :$smtp_port"
}

stop_peers() {
  [ -n "$FTP_PID" ] && kill "$FTP_PID" 2>/dev/null || true
  [ -n "$SMTP_PID" ] && kill "$SMTP_PID" 2>/dev/null || true
  if [ -n "$PEERS_DIR" ] && [ -d "$PEERS_DIR/pg/data" ]; then
    "${PG_RUNAS[@]}" "$PG_BIN/pg_ctl" -D "$PEERS_DIR/pg/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  [ -n "$PEERS_DIR" ] && rm -rf "$PEERS_DIR"
  return 0
}
