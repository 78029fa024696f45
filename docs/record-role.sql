-- The role a production station works under, on a record database that `drelvo-cli record init`
-- has set up (as the tables' owner). It reads and adds rows, and moves the address plan on; it
-- changes no table, and never rewrites or removes a driver's row.
--
-- Run as the tables' owner (or a superuser), connected to the record's database:
--   psql -v ON_ERROR_STOP=1 -d records -f record-role.sql
-- then give the role its password with psql's \password drelvo_station (never on a command line).

CREATE ROLE drelvo_station LOGIN;
GRANT USAGE ON SCHEMA public TO drelvo_station;
GRANT SELECT, INSERT ON drelvo_schema, runs, drivers, driver_values, claims TO drelvo_station;
GRANT USAGE ON SEQUENCE runs_id_seq, drivers_id_seq TO drelvo_station;
-- The run's counters: the next driver's number, the stations on it, when the last one left.
GRANT UPDATE (next_number, stations, ended) ON runs TO drelvo_station;
-- An address held while its driver is programmed: stamped again after a reconnect, let go after.
GRANT UPDATE (backend, server_start), DELETE ON claims TO drelvo_station;
