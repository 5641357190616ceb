-- Loaded only into test clusters (scripts/refdb start DIR PORT --test).
-- Tests change state as superuser through "scripts/refdb psql"; the client
-- logins only get what a test must reach through ODBC.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;

-- Returns its argument unchanged, to check that a text survives the trip
-- through the call text, the driver and back.
CREATE FUNCTION public.xf_test_echo(t text)
RETURNS TABLE (echo text)
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN QUERY SELECT t;
END
$$;

-- Returns 1 .. n-1, then fails on row n. Written in SQL (not PL/pgSQL) so
-- that the planner inlines it and the rows stream: read through a cursor in
-- small pieces, the failure reaches the client in a later fetch, not in the
-- execute. The failing row is a text that does not convert to integer, so
-- the error is raised at run time, not folded while planning.
CREATE FUNCTION public.xf_test_fail_after(n integer)
RETURNS TABLE (row_no integer)
LANGUAGE sql STABLE AS $$
    SELECT (CASE WHEN i < n THEN i::text ELSE 'row ' || i || ' fails on purpose' END)::integer
      FROM generate_series(1, greatest(n, 1)) AS i
$$;

-- The server process behind the connection and what that session carries from one call to the
-- next: settings made at session level, temporary objects, advisory locks. A pooled connection
-- must show the same carry-over before and after any procedure call.
CREATE FUNCTION public.xf_test_session()
RETURNS TABLE (backend integer, carried text)
LANGUAGE sql STABLE AS $$
    SELECT pg_backend_pid(),
           concat_ws(' / ',
               (SELECT string_agg(name || '=' || setting, ',' ORDER BY name) FROM pg_settings
                 WHERE source = 'session'),
               'temp:' || (SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema()),
               'locks:' || (SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'
                                                             AND pid = pg_backend_pid()))
$$;

-- A write procedure that raises a notice on its way and then answers done (code 1, an empty
-- message), as a procedure does that logs as it works: the driver reports the call as a success
-- with information.
CREATE FUNCTION public.xf_test_notice_done()
RETURNS TABLE (code integer, message text, extra text)
LANGUAGE plpgsql AS $$
BEGIN
    RAISE NOTICE 'transfer logged';
    RETURN QUERY SELECT 1, ''::text, 'x'::text;
END
$$;

REVOKE EXECUTE ON FUNCTION public.xf_test_echo(text), public.xf_test_fail_after(integer),
    public.xf_test_session(), public.xf_test_notice_done() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.xf_test_echo(text), public.xf_test_fail_after(integer),
    public.xf_test_session(), public.xf_test_notice_done() TO keld_client;
