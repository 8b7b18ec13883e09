#!/usr/bin/env bash
# Runs rostersync against a throwaway synod database on loopback, with the demo playing the host.
#   demo/rostersync.sh BUILD_DIR
# Needs root: the MariaDB server is started as the tests start it (scripts/mariadb-test.sh), in
# demo/out/rostersync/mariadb/, and stopped when the demo ends, however it ends. The database
# `synod` gets the tables assembly and churches (tests/peers/roster_schema.sql) and a few rows,
# two of them flagged as changed on the web. Drive C: holds the program folder C:\Lumetra,
# rostersync's working folder, with the host's batch files _churches.txt and _assembly.txt; the
# engine's alias WexoSql points at the server.
# The host's side is the script: for each action a `run` line writes Qel.ini (the action and the
# record's keys; the versions are in host/) and a `resize` line wakes the window, which carries
# the action out and goes back to rest. rostersync always runs on the offscreen platform here,
# display or not. Afterwards the demo shows the tables before and after and the change files.
source "$(dirname "$0")/lib.sh"
demo_start rostersync out/rostersync "$@"
if [ "$(id -u)" -ne 0 ]; then
  echo "demo: rostersync's demo starts a throwaway MariaDB server as root, as the tests do; run it as root." >&2
  exit 1
fi
for tool in mariadb-install-db mariadbd mariadb-admin mariadb; do
  command -v "$tool" >/dev/null || { echo "demo: $tool is missing (make deps installs mariadb-server)." >&2; exit 1; }
done

ROOT="$(cd "$HERE/.." && pwd)"
DB="$OUT/mariadb"
demo_at_exit "bash '$ROOT/scripts/mariadb-test.sh' stop '$DB' >/dev/null 2>&1"
bash "$ROOT/scripts/mariadb-test.sh" start "$DB" | sed 's/^/demo: /'
conn() { sed -n "s/^$1=//p" "$DB/conn.ini"; }
SOCK="$(conn Socket)"
sql() { mariadb --no-defaults --socket="$SOCK" -uroot "$@"; }
sql -e 'CREATE DATABASE synod CHARACTER SET utf8mb4'
sql synod < "$ROOT/tests/peers/roster_schema.sql"
# What the synod's database holds before the host's actions; internet_modified 1 marks a row
# changed on the web side.
sql synod <<'SQL'
INSERT INTO churches (id_church, id_synod, church_name, addr_ln1, addr_ln2, city, state, zip_code,
                      phone, delegates, email, synod_number, roru_nbr, internet_modified) VALUES
  ('100', '7', 'Grace Church', '12 Main Street', '', 'Fairhaven', 'OH', '44301', '(555) 010-1100', 3, 'office@grace.example.org', 7, 'R-100', 0),
  ('200', '7', 'Trinity Church', '40 Elm Court', '', 'Millbrook', 'PA', '17301', '(555) 010-2299', 2, 'office@trinity.example.org', 7, 'R-200', 1),
  ('300', '7', 'St. Paul Church', '7 River Road', '', 'Brookside', 'MI', '49101', '(555) 010-3300', 2, NULL, 7, 'R-300', 0);
INSERT INTO assembly (id_people, id_church, envlpe_salutation, addr_ln1, city, state, zip_code,
                      phone, voting_member, email_addr, first_name_member, last_name_member,
                      gender, internet_modified) VALUES
  ('1001', '100', 'Mr. Robert Anderson', '2466 Linden Lane', 'Fairhaven', 'OH', '44301', '(555) 013-8633', NULL, 'anderson@example.org', 'Robert', 'Anderson', 'M', 0),
  ('2001', '200', 'Mrs. Helen Thompson', '761 Birch Place', 'Millbrook', 'PA', '17361', '(555) 016-0690', 'Lay voting member', 'thompson@example.org', 'Helen', 'Thompson', 'F', 1);
SQL

PROGRAM="$OUT/drive_c/Lumetra"
HOSTDIR="$OUT/host"
mkdir -p "$PROGRAM" "$OUT/drive_c/Windows" "$HOSTDIR"
demo_config_c
cat > "$OUT/config/engine.ini" <<INI
[WexoSql]
Driver=MYSQL
Server=127.0.0.1
Port=$(conn Port)
Database=synod
User=$(conn User)
Password=$(conn Password)
INI

# The host's batch files (quote-comma lines): two churches, one of them new, and two members.
# The fields of _churches.txt: id, synod, name, address lines 1 and 2, city, state, zip, phone,
# delegates, synod number, e-mail, roru number. Of _assembly.txt: church, salutation, address,
# city, state, zip, phone, conference, voting code (1 clergy, 3 lay voting member), owed, paid,
# e-mail, id, first, last and middle name, gender, id_people_auto, title, address line 2.
printf '%s\r\n' \
  '"100","7","Grace Church","12 Main Street","Suite 2","Fairhaven","OH","44301","(555) 010-1199","4","7","office@grace.example.org","R-100"' \
  '"400","7","Hope Chapel","88 Oak Avenue","","Greenfield","IN","46140","(555) 010-4400","1","7","hope@example.org","R-400"' \
  > "$PROGRAM/_churches.txt"
printf '%s\r\n' \
  '"100","Mr. and Mrs. Anderson","2466 Linden Lane","Fairhaven","OH","44301","(555) 013-8633","East","3","25.00","25.00","anderson@example.org","1001","Robert","Anderson","J","M","1","",""' \
  '"400","Rev. Minh Nguyen","2899 Parkview Boulevard","Greenfield","IN","46141","(555) 015-1168","West","1","0.00","0.00","nguyen@example.org","4001","Minh","Nguyen","","M","","Rev.",""' \
  > "$PROGRAM/_assembly.txt"

# Qel.ini as the host writes it for each action: the action code and the record's keys.
qel() {
  local name="$1"
  shift
  { printf '[General]\r\n'; printf '%s\r\n' "$@"; } > "$HOSTDIR/$name.ini"
}
qel start 'Sql_Action=none'
qel church_multiple 'Sql_Action=church_multiple'
qel assembly_multiple 'Sql_Action=assembly_multiple'
qel assembly_single 'Sql_Action=assembly_single' 'Table=assembly' 'id_people=4001' 'id_church=400' \
  'envlpe_salutation=Rev. Minh Nguyen' 'addr_ln1=15 Orchard Lane' 'addr_ln2=' 'city=Greenfield' \
  'state=IN' 'zip_code=46140' 'phone=(555) 015-2020' 'conference=West' \
  'voting_member=Active Clergy/AiM' 'amount_owed=0.00' 'amount_paid=0.00' 'email_addr=nguyen@example.org' \
  'first_name_member=Minh' 'last_name_member=Nguyen' 'middle_name=' 'titled=Rev.' 'id_people_auto=' 'gender=M'
qel church_changes_download 'Sql_Action=church_changes_download'
qel assembly_changes_download 'Sql_Action=assembly_changes_download'
qel church_delete_single 'Sql_Action=church_delete_single' 'id_church=300'
qel disconnect 'Sql_Action=disconnect'
cp "$HOSTDIR/start.ini" "$PROGRAM/Qel.ini"

show_tables() {
  echo "demo: the synod database $1:"
  sql synod --table -e "SELECT id_church, church_name, addr_ln1, addr_ln2, city, phone, delegates, internet_modified FROM churches ORDER BY id_church;
    SELECT id_people_auto, id_people, id_church, first_name_member, last_name_member, addr_ln1, phone, voting_member, internet_modified FROM assembly ORDER BY id_people_auto" |
    sed 's/^/  /'
}
show_tables "before the host's actions"

# The window's rest size is 564 by 133; each resize to another size runs one action.
SHOT="$OUT/rostersync-window.png"
export LUM_HOST_DIR="$HOSTDIR"
{
  echo "answer OK"
  for action in church_multiple assembly_multiple assembly_single; do
    echo "run cp \"\$LUM_HOST_DIR/$action.ini\" Qel.ini"
    echo "resize 700 300"
  done
  echo "grab $SHOT"
  for action in church_changes_download assembly_changes_download; do
    echo "run cp \"\$LUM_HOST_DIR/$action.ini\" Qel.ini"
    echo "resize 700 300"
    echo "answer OK"
  done
  for action in church_delete_single disconnect; do
    echo "run cp \"\$LUM_HOST_DIR/$action.ini\" Qel.ini"
    echo "resize 700 300"
  done
} > "$OUT/script.txt"
export LUMETRA_SCRIPT="$OUT/script.txt"
demo_offscreen
cd "$PROGRAM"
echo "demo: running rostersync in C:\\Lumetra = $PROGRAM (offscreen); its first cycle at start has no action pending and says so."
demo_run timeout 120 "$EXE"
demo_end "transcript (kind, caption, text, answer)" 120

show_tables "after them"
for f in _downch.txt _downas.txt; do
  if [ ! -f "$PROGRAM/$f" ]; then
    echo "demo: rostersync ended without writing $PROGRAM/$f." >&2
    exit 1
  fi
  echo "demo: the change file C:\\Lumetra\\$f ($PROGRAM/$f):"
  tr -d '\r' < "$PROGRAM/$f" | sed 's/^/  /'
done
echo "demo: Qel.ini after the last action: $(tr -d '\r' < "$PROGRAM/Qel.ini" | tr '\n' ' ')"
if [ ! -s "$SHOT" ]; then
  echo "demo: rostersync ended but saved no picture of its window." >&2
  exit 1
fi
echo "demo: picture of the window at rest between two actions: $SHOT"
echo "demo: scratch folder (configuration, host's Qel.ini versions, transcript, server log): $OUT"
