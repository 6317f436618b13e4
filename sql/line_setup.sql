-- The line's tables on its PostgreSQL server, and what each station may do there. Run once by
-- the administrator, as the role that is to own the tables, in the database (and schema) the
-- stations' DravonLine.conf names:
--
--   psql "host=line-db dbname=line user=line_admin" -v ON_ERROR_STOP=1 -f line_setup.sql
--
-- Then, for each station, a login role of its own and the one station name it may use:
--
--   CREATE ROLE st7 LOGIN PASSWORD '...' IN ROLE dravon_station;
--   INSERT INTO dravon_stations (station, role) VALUES ('line1-st7', 'st7');
--
-- A station may then add chip rows and off-line reports under its own name only, read the line's
-- rows, lease serial blocks and give back their unused numbers through the functions below, and
-- nothing else: no UPDATE, no DELETE, no row under another name, no rewinding a product's next
-- number. The tables have the layout the program itself creates (layout 1). Run again, on a line
-- set up by an earlier version of this file or by the program itself, it adds what is missing
-- (tables, columns, functions, rights) and leaves every row as it is.

BEGIN;

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'dravon_station') THEN
    CREATE ROLE dravon_station NOLOGIN;
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO dravon_station', current_schema());
END
$$;

CREATE TABLE IF NOT EXISTS dravon_schema (version integer NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS dravon_chip_records (
  uid text PRIMARY KEY,
  seq bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  station text NOT NULL, local_id bigint NOT NULL, at_us bigint NOT NULL,
  time_utc text NOT NULL, time_local text NOT NULL, channel integer NOT NULL,
  port text NOT NULL, programmer text NOT NULL, firmware text NOT NULL,
  operation text NOT NULL, chip text NOT NULL, image text NOT NULL,
  image_acc32 bigint, image_crc32 bigint, image_sha256 text NOT NULL, serial bigint,
  result_code integer, passed boolean NOT NULL, message text NOT NULL,
  duration_ms bigint NOT NULL, project text NOT NULL,
  received_at timestamptz NOT NULL DEFAULT now(),
  release_name text NOT NULL DEFAULT '', release_digest text NOT NULL DEFAULT '',
  operator text NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS dravon_chip_records_station ON dravon_chip_records (station, local_id);
CREATE INDEX IF NOT EXISTS dravon_chip_records_at ON dravon_chip_records (at_us);
CREATE INDEX IF NOT EXISTS dravon_chip_records_serial ON dravon_chip_records (serial);
CREATE TABLE IF NOT EXISTS dravon_offline_reports (
  uid text PRIMARY KEY,
  seq bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  station text NOT NULL, local_id bigint NOT NULL, at_us bigint NOT NULL,
  time_utc text NOT NULL, time_local text NOT NULL, channel integer NOT NULL,
  port text NOT NULL, programmer text NOT NULL, firmware text NOT NULL,
  result_code integer NOT NULL, passed boolean NOT NULL, ok_count integer NOT NULL,
  ng_count integer NOT NULL, message text NOT NULL,
  received_at timestamptz NOT NULL DEFAULT now(),
  serial_first bigint, serial_step integer, serial_count bigint,
  release_name text NOT NULL DEFAULT '', release_digest text NOT NULL DEFAULT '',
  operator text NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS dravon_serial_products (
  product text PRIMARY KEY, next_serial bigint NOT NULL,
  step integer NOT NULL CHECK (step > 0),
  created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS dravon_serial_blocks (
  uid text PRIMARY KEY, product text NOT NULL REFERENCES dravon_serial_products,
  station text NOT NULL, first_serial bigint NOT NULL, count integer NOT NULL,
  step integer NOT NULL, leased_at timestamptz NOT NULL DEFAULT now());
CREATE INDEX IF NOT EXISTS dravon_serial_blocks_product ON dravon_serial_blocks (product, first_serial);
CREATE TABLE IF NOT EXISTS dravon_unused_serials (
  block_uid text PRIMARY KEY REFERENCES dravon_serial_blocks,
  first_serial bigint NOT NULL, count integer NOT NULL CHECK (count >= 0),
  given_up_at timestamptz NOT NULL DEFAULT now());
INSERT INTO dravon_schema (version) SELECT 1 WHERE NOT EXISTS (SELECT FROM dravon_schema);
-- Off-line reports carry their serial plan, and rows their released job and operator (tables
-- made before they did get the columns).
ALTER TABLE dravon_offline_reports ADD COLUMN IF NOT EXISTS serial_first bigint,
  ADD COLUMN IF NOT EXISTS serial_step integer, ADD COLUMN IF NOT EXISTS serial_count bigint;
ALTER TABLE dravon_chip_records ADD COLUMN IF NOT EXISTS release_name text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS release_digest text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS operator text NOT NULL DEFAULT '';
ALTER TABLE dravon_offline_reports ADD COLUMN IF NOT EXISTS release_name text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS release_digest text NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS operator text NOT NULL DEFAULT '';
-- A block's unused numbers, as runs of its step: the rest of a block given up, and the numbers
-- taken for chips that never ended (a killed click). dravon_unused_serials keeps what earlier
-- versions reported, one run per block.
CREATE TABLE IF NOT EXISTS dravon_unused_ranges (
  block_uid text NOT NULL REFERENCES dravon_serial_blocks,
  first_serial bigint NOT NULL, count integer NOT NULL CHECK (count > 0),
  given_up_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (block_uid, first_serial));

-- Which login role is which station: a name is taken once, by one role.
CREATE TABLE IF NOT EXISTS dravon_stations (station text PRIMARY KEY, role name NOT NULL UNIQUE);

-- The station of the role that logged in (NULL for a role that is none).
CREATE OR REPLACE FUNCTION dravon_my_station() RETURNS text
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path FROM CURRENT
  AS $$ SELECT station FROM dravon_stations WHERE role = session_user $$;

-- Leases count numbers of product for the calling station; asked again under the same uid it
-- returns the block that uid got. A product new to the line starts at first with step.
CREATE OR REPLACE FUNCTION dravon_lease_block(p_product text, p_uid text, p_count integer, p_first bigint,
                                   p_step integer)
  RETURNS TABLE (first_serial bigint, count integer, step integer)
  LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT
AS $$
DECLARE
  me text := dravon_my_station();
  b record;
  v_first bigint;
  v_step integer;
BEGIN
  IF me IS NULL THEN
    RAISE EXCEPTION 'role % is no station of this line', session_user USING ERRCODE = '42501';
  END IF;
  IF p_count IS NULL OR p_count < 1 OR p_count > 1000000 THEN
    RAISE EXCEPTION 'a serial block of % numbers is refused', p_count USING ERRCODE = '22023';
  END IF;
  SELECT s.first_serial, s.count, s.step, s.station INTO b
    FROM dravon_serial_blocks s WHERE s.uid = p_uid;
  IF FOUND THEN
    IF b.station <> me THEN
      RAISE EXCEPTION 'serial block % is another station''s', p_uid USING ERRCODE = '42501';
    END IF;
    RETURN QUERY SELECT b.first_serial, b.count, b.step;
    RETURN;
  END IF;
  INSERT INTO dravon_serial_products (product, next_serial, step)
    VALUES (p_product, p_first, p_step) ON CONFLICT (product) DO NOTHING;
  -- The product's row lock makes concurrent leases queue: blocks never overlap.
  UPDATE dravon_serial_products p SET next_serial = p.next_serial + p_count::bigint * p.step
    WHERE p.product = p_product AND p.next_serial + (p_count::bigint - 1) * p.step <= 4294967295
    RETURNING p.next_serial - p_count::bigint * p.step, p.step INTO v_first, v_step;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'the serial numbers of product % are used up on the line server', p_product;
  END IF;
  INSERT INTO dravon_serial_blocks (uid, product, station, first_serial, count, step)
    VALUES (p_uid, p_product, me, v_first, p_count, v_step);
  RETURN QUERY SELECT v_first, p_count, v_step;
END
$$;

-- Records the numbers of one of the calling station's blocks that no chip was given.
CREATE OR REPLACE FUNCTION dravon_report_unused(p_block text, p_first bigint, p_count integer)
  RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT
AS $$
DECLARE
  b record;
BEGIN
  SELECT s.first_serial, s.count, s.step INTO b FROM dravon_serial_blocks s
    WHERE s.uid = p_block AND s.station = dravon_my_station();
  IF NOT FOUND THEN
    RAISE EXCEPTION 'serial block % is not this station''s', p_block USING ERRCODE = '42501';
  END IF;
  IF p_count < 0 OR p_count > b.count OR p_first < b.first_serial
     OR p_first + p_count::bigint * b.step > b.first_serial + b.count::bigint * b.step THEN
    RAISE EXCEPTION 'numbers outside serial block %', p_block USING ERRCODE = '22023';
  END IF;
  INSERT INTO dravon_unused_serials (block_uid, first_serial, count)
    VALUES (p_block, p_first, p_count) ON CONFLICT (block_uid) DO NOTHING;
END
$$;

-- Records one run of unused numbers of one of the calling station's blocks; a block may have
-- several, and the same run reported again changes nothing.
CREATE OR REPLACE FUNCTION dravon_report_unused_range(p_block text, p_first bigint, p_count integer)
  RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT
AS $$
DECLARE
  b record;
BEGIN
  SELECT s.first_serial, s.count, s.step INTO b FROM dravon_serial_blocks s
    WHERE s.uid = p_block AND s.station = dravon_my_station();
  IF NOT FOUND THEN
    RAISE EXCEPTION 'serial block % is not this station''s', p_block USING ERRCODE = '42501';
  END IF;
  IF p_count IS NULL OR p_first IS NULL OR p_count < 1 OR p_count > b.count
     OR p_first < b.first_serial OR (p_first - b.first_serial) % b.step <> 0
     OR p_first + p_count::bigint * b.step > b.first_serial + b.count::bigint * b.step THEN
    RAISE EXCEPTION 'numbers outside serial block %', p_block USING ERRCODE = '22023';
  END IF;
  INSERT INTO dravon_unused_ranges (block_uid, first_serial, count)
    VALUES (p_block, p_first, p_count) ON CONFLICT (block_uid, first_serial) DO NOTHING;
END
$$;

-- Rows under the station's own name only; every row of the line may be read.
ALTER TABLE dravon_chip_records ENABLE ROW LEVEL SECURITY;
ALTER TABLE dravon_offline_reports ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS dravon_own_rows ON dravon_chip_records;
DROP POLICY IF EXISTS dravon_read_rows ON dravon_chip_records;
DROP POLICY IF EXISTS dravon_own_rows ON dravon_offline_reports;
DROP POLICY IF EXISTS dravon_read_rows ON dravon_offline_reports;
CREATE POLICY dravon_own_rows ON dravon_chip_records FOR INSERT TO dravon_station
  WITH CHECK (station = dravon_my_station());
CREATE POLICY dravon_read_rows ON dravon_chip_records FOR SELECT TO dravon_station USING (true);
CREATE POLICY dravon_own_rows ON dravon_offline_reports FOR INSERT TO dravon_station
  WITH CHECK (station = dravon_my_station());
CREATE POLICY dravon_read_rows ON dravon_offline_reports FOR SELECT TO dravon_station
  USING (true);

REVOKE ALL ON dravon_schema, dravon_chip_records, dravon_offline_reports, dravon_serial_products,
  dravon_serial_blocks, dravon_unused_serials, dravon_unused_ranges, dravon_stations FROM PUBLIC;
REVOKE ALL ON FUNCTION dravon_my_station(), dravon_lease_block(text, text, integer, bigint, integer),
  dravon_report_unused(text, bigint, integer),
  dravon_report_unused_range(text, bigint, integer) FROM PUBLIC;
GRANT SELECT, INSERT ON dravon_chip_records, dravon_offline_reports TO dravon_station;
GRANT SELECT ON dravon_schema, dravon_serial_products, dravon_serial_blocks, dravon_unused_serials,
  dravon_unused_ranges, dravon_stations TO dravon_station;
GRANT EXECUTE ON FUNCTION dravon_my_station(), dravon_lease_block(text, text, integer, bigint, integer),
  dravon_report_unused(text, bigint, integer),
  dravon_report_unused_range(text, bigint, integer) TO dravon_station;

COMMIT;
