-- The eleven procedures the client calls, as PL/pgSQL functions.
--
-- The client calls { call xf_Name(args)}; psqlODBC turns that into
-- SELECT * FROM xf_name(args), so the names are created unquoted (folded to
-- lower case) and every function returns its result as rows. Parameters are
-- exactly the arguments the client sends, in order; day arguments are whole
-- day numbers counted from 1900-01-01 = 0, and times go back as float day
-- counts from the same day (keld.day_count).
--
-- All functions run as their owner (SECURITY DEFINER) with a fixed
-- search_path. The right to execute them, and nothing else, is held by
-- keld_client, a role no one logs in as (scripts/refdb creates it); the
-- client's login and any login of a shop are members of that role only.
--
-- Result codes of the write procedures: 1 done; 0 an input was refused;
-- -1 group and shop do not match a usable shop; -2 customer or order not
-- found for this shop; -3 the order's state forbids it; -4 balance too
-- short; -5 the database login is bound to another shop. On every code but
-- 1 nothing has been changed. The list procedures refuse a login bound to
-- another shop with an error (SQLSTATE 42501) and the same text.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
SET search_path = keld, pg_temp;

-- Version gate: one row for a known product code, none otherwise.
CREATE FUNCTION public.xf_VersionGet(p_code text)
RETURNS TABLE (version smallint, server_time float8, updater_version text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    RETURN QUERY
        SELECT v.version, day_count(now()), v.updater_version
          FROM versions v
         WHERE v.product = p_code;
END
$$;

-- Sign-in. The client binds column 1 both as its output parameter (text,
-- shown on refusal) and as the partner ID (integer, success when > 0), so
-- column 1 is text: the ID's digits on success, the refusal text otherwise.
-- A refusal still returns one row, with zeros and empty texts after column 1.
CREATE FUNCTION public.xf_Login_Check_Partner(p_id text, p_pw text)
RETURNS TABLE (result text, shop_name text, owner_name text, biz_no text,
               group_id integer, group_name text, pos_x integer, pos_y integer,
               phone text, mileage integer, address text,
               cash_rate real, card_rate real, mileage_rate real, rate4 real)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, pg_temp AS $$
DECLARE
    shop partners;
    gname text;
    pw_ok boolean;
BEGIN
    SELECT * INTO shop FROM partners p WHERE p.login_id = p_id;
    IF NOT login_may_act(shop.partner_id) THEN
        -- The same work as a check, and the same answer for any ID not of the login's shop.
        PERFORM crypt(coalesce(p_pw, ''), gen_salt('bf'));
        RETURN QUERY SELECT other_shop_refusal(),
            ''::text, ''::text, ''::text, 0, ''::text, 0, 0, ''::text, 0, ''::text,
            0::real, 0::real, 0::real, 0::real;
        RETURN;
    ELSIF FOUND THEN
        pw_ok := p_pw IS NOT NULL AND shop.pw_hash = crypt(p_pw, shop.pw_hash);
    ELSE
        -- Same work as for a known ID, so the answer time does not tell
        -- whether an ID exists.
        PERFORM crypt(coalesce(p_pw, ''), gen_salt('bf'));
        pw_ok := false;
    END IF;

    IF NOT pw_ok THEN
        RETURN QUERY SELECT '아이디 또는 비밀번호가 올바르지 않습니다.'::text,
            ''::text, ''::text, ''::text, 0, ''::text, 0, 0, ''::text, 0, ''::text,
            0::real, 0::real, 0::real, 0::real;
        RETURN;
    END IF;
    IF NOT shop.enabled THEN
        RETURN QUERY SELECT '사용이 중지된 가맹점입니다. 본사로 문의해 주세요.'::text,
            ''::text, ''::text, ''::text, 0, ''::text, 0, 0, ''::text, 0, ''::text,
            0::real, 0::real, 0::real, 0::real;
        RETURN;
    END IF;

    SELECT g.name INTO gname FROM groups g WHERE g.group_id = shop.group_id;
    RETURN QUERY SELECT shop.partner_id::text, shop.name, shop.owner_name, shop.biz_no,
        shop.group_id, coalesce(gname, ''), shop.pos_x, shop.pos_y, shop.phone,
        shop.mileage, shop.address,
        shop.cash_rate, shop.card_rate, shop.mileage_rate, shop.rate4;
END
$$;

-- One driver order (one call of a series of p_call_count calls), stamped now
-- in state 0. Answers (code, message). A text longer than the client sends
-- (1023 characters) is refused before anything else looks at it; texts are
-- stored without the blanks around them.
CREATE FUNCTION public.xf_App_Customer_OrderSet(
    p_group integer, p_shop integer, p_phone text, p_departure text, p_destination text,
    p_x integer, p_y integer, p_call_no integer, p_call_count integer, p_memo text,
    p_transmission integer, p_driver_sex integer, p_option integer)
RETURNS TABLE (code integer, message text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, pg_temp AS $$
DECLARE
    phone       text;
    departure   text;
    destination text;
    memo        text;
    refusal     text;
BEGIN
    IF NOT login_may_act(p_shop) THEN
        RETURN QUERY SELECT -5, other_shop_refusal();
        RETURN;
    END IF;
    PERFORM 1 FROM active_partner(p_group, p_shop);
    IF NOT FOUND THEN
        RETURN QUERY SELECT -1, '가맹점 정보가 올바르지 않습니다. 다시 로그인해 주세요.'::text;
        RETURN;
    END IF;
    refusal := CASE
        WHEN char_length(p_departure) > 1023 THEN '출발지는 1023자까지 입력할 수 있습니다.'
        WHEN char_length(p_destination) > 1023 THEN '도착지는 1023자까지 입력할 수 있습니다.'
        WHEN char_length(p_memo) > 1023 THEN '메모는 1023자까지 입력할 수 있습니다.'
        WHEN char_length(p_phone) > 1023 THEN '연락처는 32자까지 입력할 수 있습니다.'
    END;
    IF refusal IS NOT NULL THEN
        RETURN QUERY SELECT 0, refusal;
        RETURN;
    END IF;
    phone := trim_blanks(coalesce(p_phone, ''));
    departure := trim_blanks(coalesce(p_departure, ''));
    destination := trim_blanks(coalesce(p_destination, ''));
    memo := trim_blanks(coalesce(p_memo, ''));
    IF char_length(phone) > 32 THEN
        RETURN QUERY SELECT 0, '연락처는 32자까지 입력할 수 있습니다.'::text;
        RETURN;
    END IF;
    IF departure = '' THEN
        RETURN QUERY SELECT 0, '출발지를 입력해 주세요.'::text;
        RETURN;
    END IF;
    IF length(regexp_replace(phone, '[^0-9]', '', 'g')) NOT BETWEEN 8 AND 12
       OR phone !~ '^[0-9()+,. -]*$' THEN
        RETURN QUERY SELECT 0, '연락처를 확인해 주세요.'::text;
        RETURN;
    END IF;
    -- Inside the covered area: 125°E-132°E, 33°N-39°N.
    IF p_x IS NULL OR p_y IS NULL OR p_x NOT BETWEEN 1 AND 7000000 OR p_y NOT BETWEEN 1 AND 6000000 THEN
        RETURN QUERY SELECT 0, '출발지 위치를 확인해 주세요. 주소를 검색해서 선택해 주세요.'::text;
        RETURN;
    END IF;
    IF p_call_count IS NULL OR p_call_count NOT BETWEEN 1 AND 10
       OR p_call_no IS NULL OR p_call_no NOT BETWEEN 1 AND p_call_count THEN
        RETURN QUERY SELECT 0, '콜 수는 1에서 10 사이여야 합니다.'::text;
        RETURN;
    END IF;
    IF p_transmission IS NULL OR p_transmission NOT IN (0, 1) THEN
        RETURN QUERY SELECT 0, '변속장치를 선택해 주세요.'::text;
        RETURN;
    END IF;
    IF p_driver_sex IS NULL OR p_driver_sex NOT IN (0, 1, 2) THEN
        RETURN QUERY SELECT 0, '기사 성별을 선택해 주세요.'::text;
        RETURN;
    END IF;

    INSERT INTO orders (partner_id, phone, departure, destination, pos_x, pos_y,
                        call_no, call_count, memo, transmission, driver_sex, option_code,
                        state, ordered_at)
    VALUES (p_shop, phone, departure, destination, p_x, p_y,
            p_call_no, p_call_count, memo, p_transmission, p_driver_sex,
            coalesce(p_option, 0), 0, now());

    RETURN QUERY SELECT 1, '접수 되었습니다.'::text;
END
$$;

-- The shop's orders of today (local calendar day) whose state bit is set in
-- p_filter: bit n (value 2^n) for state n, bit 7 (128) for every kind of
-- cancellation. Newest first.
CREATE FUNCTION public.xf_Partner_TodayOrderGet_PartnerWeb(p_group integer, p_shop integer, p_filter integer)
RETURNS TABLE (order_no integer, state integer, amount integer, driver_no integer,
               departure text, destination text, ordered_at float8, ended_at float8)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    PERFORM require_login_may_act(p_shop);
    RETURN QUERY
        SELECT o.order_no, o.state, o.amount, o.driver_no, o.departure, o.destination,
               day_count(o.ordered_at), CASE WHEN o.ended_at IS NULL THEN NULL ELSE day_count(o.ended_at) END
          FROM orders o
          JOIN active_partner(p_group, p_shop) s ON s.partner_id = o.partner_id
         WHERE o.ordered_at >= current_date::timestamptz
           AND o.ordered_at < (current_date + 1)::timestamptz
           AND (coalesce(p_filter, 0) & state_bit(o.state)) <> 0
         ORDER BY o.ordered_at DESC, o.order_no DESC;
END
$$;

-- Cancels one of the shop's own orders while it is still received
-- (states 0-2). Answers (code, message).
CREATE FUNCTION public.xf_OrderDel_PartnerWeb(p_group integer, p_shop integer, p_order integer)
RETURNS TABLE (code integer, message text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, pg_temp AS $$
DECLARE
    cur_state integer;
BEGIN
    IF NOT login_may_act(p_shop) THEN
        RETURN QUERY SELECT -5, other_shop_refusal();
        RETURN;
    END IF;
    PERFORM 1 FROM active_partner(p_group, p_shop);
    IF NOT FOUND THEN
        RETURN QUERY SELECT -1, '가맹점 정보가 올바르지 않습니다. 다시 로그인해 주세요.'::text;
        RETURN;
    END IF;

    -- Lock the order so a dispatch cannot slip in between check and update.
    SELECT o.state INTO cur_state FROM orders o
     WHERE o.order_no = p_order AND o.partner_id = p_shop
       FOR UPDATE;
    IF NOT FOUND THEN
        RETURN QUERY SELECT -2, '오더를 찾을 수 없습니다.'::text;
        RETURN;
    END IF;

    IF cur_state BETWEEN 0 AND 2 THEN
        UPDATE orders SET state = 7, ended_at = now() WHERE orders.order_no = p_order;
        RETURN QUERY SELECT 1, '오더가 취소되었습니다.'::text;
    ELSIF cur_state BETWEEN 3 AND 5 THEN
        RETURN QUERY SELECT -3, '배차된 오더는 취소할 수 없습니다. 상황실로 연락해 주세요.'::text;
    ELSIF cur_state = 6 THEN
        RETURN QUERY SELECT -3, '종료된 오더는 취소할 수 없습니다.'::text;
    ELSE
        RETURN QUERY SELECT -3, '이미 취소된 오더입니다.'::text;
    END IF;
END
$$;

-- The shop's orders taken on days p_from .. p_to - 1.
-- p_choice: 1 finished only (state 6), 2 cancelled only (every state
-- outside 0-6), anything else all. Newest first.
CREATE FUNCTION public.xf_Partner_OrderListGet_PartnerWeb(p_group integer, p_shop integer,
                                                         p_from integer, p_to integer, p_choice integer)
RETURNS TABLE (order_no integer, state integer, amount integer, driver_no integer,
               departure text, destination text, ordered_at float8, ended_at float8)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    PERFORM require_login_may_act(p_shop);
    RETURN QUERY
        SELECT o.order_no, o.state, o.amount, o.driver_no, o.departure, o.destination,
               day_count(o.ordered_at), CASE WHEN o.ended_at IS NULL THEN NULL ELSE day_count(o.ended_at) END
          FROM orders o
          JOIN active_partner(p_group, p_shop) s ON s.partner_id = o.partner_id
         WHERE o.ordered_at >= day_start(p_from)
           AND o.ordered_at < day_start(p_to)
           AND CASE p_choice
                   WHEN 1 THEN o.state = 6
                   WHEN 2 THEN o.state NOT BETWEEN 0 AND 6
                   ELSE true
               END
         ORDER BY o.ordered_at DESC, o.order_no DESC;
END
$$;

-- The shop's customers whose ID contains the text (ignoring case), or whose
-- phone digits contain the text's digits when the text looks like a phone
-- number (digits and separators only). Separators are ignored on both sides.
CREATE FUNCTION public.xf_App_Partner_User_Search_PartnerWeb(p_group integer, p_shop integer, p_text text)
RETURNS TABLE (customer_no integer, phone text, customer_id text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
DECLARE
    q text := trim_blanks(coalesce(p_text, ''));
    q_digits text := regexp_replace(coalesce(p_text, ''), '[^0-9]', '', 'g');
    phone_like boolean;
BEGIN
    PERFORM require_login_may_act(p_shop);
    IF q = '' THEN
        RETURN;
    END IF;
    phone_like := q_digits <> '' AND q ~ '^[0-9()+,. -]+$';
    RETURN QUERY
        SELECT c.customer_no, c.phone, c.customer_id
          FROM customers c
          JOIN active_partner(p_group, p_shop) s ON s.partner_id = c.partner_id
         WHERE c.enabled
           AND (strpos(lower(c.customer_id), lower(q)) > 0
                OR (phone_like
                    AND strpos(regexp_replace(coalesce(c.phone, ''), '[^0-9]', '', 'g'), q_digits) > 0))
         ORDER BY c.customer_id, c.customer_no
         LIMIT 500;
END
$$;

-- Credits a customer with p_points, paid with 2 x p_points of the shop's
-- balance, in one transaction. Answers (code, message, shop balance).
CREATE FUNCTION public.xf_App_Partner_MileageToCustomer(p_group integer, p_shop integer,
                                                       p_customer integer, p_points integer)
RETURNS TABLE (code integer, message text, balance integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    IF NOT login_may_act(p_shop) THEN
        RETURN QUERY SELECT -5, other_shop_refusal(), 0;
        RETURN;
    END IF;
    RETURN QUERY SELECT t.code, t.message, t.balance
                   FROM transfer_mileage(p_group, p_shop, p_customer, p_points, now()) t;
END
$$;

-- The shop's transfers to customers on days p_from .. p_to - 1, as entries
-- of the customers' balances: before, after, customer ID, time, memo.
CREATE FUNCTION public.xf_Partner_MileageToCustomer_List_PartnerWeb(p_group integer, p_shop integer,
                                                                   p_from integer, p_to integer)
RETURNS TABLE (bal_before integer, bal_after integer, info text, logged_at float8, memo text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    PERFORM require_login_may_act(p_shop);
    RETURN QUERY
        SELECT l.bal_before, l.bal_after, l.info, day_count(l.logged_at), l.memo
          FROM customer_mileage_log l
          JOIN active_partner(p_group, p_shop) s ON s.partner_id = l.partner_id
         WHERE l.transfer_no IS NOT NULL
           AND l.logged_at >= day_start(p_from)
           AND l.logged_at < day_start(p_to)
         ORDER BY l.logged_at DESC, l.entry_no DESC;
END
$$;

-- The shop's own balance entries on days p_from .. p_to - 1: before, after,
-- kind, time, memo.
CREATE FUNCTION public.xf_Partner_Mileage_List_PartnerWeb(p_group integer, p_shop integer,
                                                         p_from integer, p_to integer)
RETURNS TABLE (bal_before integer, bal_after integer, info text, logged_at float8, memo text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    PERFORM require_login_may_act(p_shop);
    RETURN QUERY
        SELECT l.bal_before, l.bal_after, l.info, day_count(l.logged_at), l.memo
          FROM partner_mileage_log l
          JOIN active_partner(p_group, p_shop) s ON s.partner_id = l.partner_id
         WHERE l.logged_at >= day_start(p_from)
           AND l.logged_at < day_start(p_to)
         ORDER BY l.logged_at DESC, l.entry_no DESC;
END
$$;

-- The shop's coupons: number, shop, start, end, code, content, name, terms,
-- note, issuer, state word. Current ones first, then by start, newest first.
CREATE FUNCTION public.xf_Partner_Coupon_List_Get_PartnerWeb(p_group integer, p_shop integer)
RETURNS TABLE (coupon_no integer, shop_id integer, starts_at float8, ends_at float8,
               code text, content text, name text, terms text, note text, issuer text,
               state text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = keld, pg_temp AS $$
BEGIN
    PERFORM require_login_may_act(p_shop);
    RETURN QUERY
        SELECT c.coupon_no, c.partner_id, day_count(c.starts_at), day_count(c.ends_at),
               c.code, c.content, c.name, c.terms, c.note, c.issuer, w.word
          FROM coupons c
          JOIN active_partner(p_group, p_shop) s ON s.partner_id = c.partner_id
         CROSS JOIN LATERAL (
               SELECT CASE
                          WHEN c.used_at IS NOT NULL THEN '사용완료'
                          WHEN c.ends_at < now()     THEN '기간만료'
                          WHEN c.starts_at > now()   THEN '사용전'
                          ELSE '사용가능'
                      END AS word,
                      CASE
                          WHEN c.used_at IS NULL AND now() BETWEEN c.starts_at AND c.ends_at THEN 0
                          WHEN c.used_at IS NULL AND c.starts_at > now() THEN 1
                          ELSE 2
                      END AS rank) w
         ORDER BY w.rank, c.starts_at DESC, c.coupon_no DESC;
END
$$;

-- Nothing in public is callable except what is granted below.
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC;

GRANT EXECUTE ON FUNCTION
    public.xf_VersionGet(text),
    public.xf_Login_Check_Partner(text, text),
    public.xf_App_Customer_OrderSet(integer, integer, text, text, text, integer, integer,
                                    integer, integer, text, integer, integer, integer),
    public.xf_Partner_TodayOrderGet_PartnerWeb(integer, integer, integer),
    public.xf_OrderDel_PartnerWeb(integer, integer, integer),
    public.xf_Partner_OrderListGet_PartnerWeb(integer, integer, integer, integer, integer),
    public.xf_App_Partner_User_Search_PartnerWeb(integer, integer, text),
    public.xf_App_Partner_MileageToCustomer(integer, integer, integer, integer),
    public.xf_Partner_MileageToCustomer_List_PartnerWeb(integer, integer, integer, integer),
    public.xf_Partner_Mileage_List_PartnerWeb(integer, integer, integer, integer),
    public.xf_Partner_Coupon_List_Get_PartnerWeb(integer, integer)
TO keld_client;
