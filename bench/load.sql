-- Shops for the load test: :shops shops in group 10 (IDs 5001 ...), sign-in IDs load0001 ... with the
-- password load1234, a balance of 1,000,000 each, 20 customers each with nothing credited yet, and
-- a few orders of today. Run as superuser on a fresh reference database; reconcile.sql checks them.
\set ON_ERROR_STOP 1
SET search_path = keld, pg_temp;
-- One bcrypt hash for all: the sign-in checks it as it checks any other (hashing each would only
-- slow the set-up).
SELECT crypt('load1234', gen_salt('bf')) AS hash \gset
INSERT INTO partners (partner_id, group_id, login_id, pw_hash, name, phone, address, pos_x, pos_y, mileage,
                      cash_rate, card_rate, mileage_rate)
SELECT 5000 + i, 10, 'load' || lpad(i::text, 4, '0'), :'hash', '부하 시험 ' || i, '0518080000',
       '부산광역시 부산진구 서면로 ' || i, 4059200 + i, 2157700 + i, 1000000, 5, 3, 2
  FROM generate_series(1, :shops) AS i;
INSERT INTO customers (partner_id, customer_id, name, phone)
SELECT 5000 + i, 'load' || i || '_' || c, '고객 ' || c, '010-' || lpad(i::text, 4, '0') || '-' || lpad(c::text, 4, '0')
  FROM generate_series(1, :shops) AS i, generate_series(1, 20) AS c;
INSERT INTO orders (partner_id, phone, departure, destination, pos_x, pos_y, state, ordered_at)
SELECT 5000 + i, '0518080000', '부산광역시 부산진구 서면로 ' || i, '해운대', 4059200, 2157700, o % 7,
       date_trunc('day', now()) + make_interval(mins => o * 7)
  FROM generate_series(1, :shops) AS i, generate_series(1, 10) AS o;
ANALYZE;
