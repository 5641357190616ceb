#include "login/SignInCall.h"

#include "db/CDbQuery.h"
#include "db/FetchedText.h"
#include "db/TextLimits.h"
#include "session/ShopRow.h"

using namespace Qt::StringLiterals;

namespace keld {

bool ReadShop(CDbQuery& query, Shop& shop)
{
    ShopRow row;
    ClearRow(row);
    BindRow(row, query);
    SQLRETURN last = SQL_ERROR;
    const SQLRETURN r = query.Execute();
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
        for (last = query.Fetch(); last != SQL_NO_DATA && last != SQL_ERROR; last = query.Fetch())
            FixRow(row);
        query.DrainResults();
    }
    shop = ShopFromRow(row);
    return last == SQL_NO_DATA && shop.nPartnerId > 0;
}

SignInAnswer CheckPartner(const QString& id, const QString& password)
{
    SQLWCHAR szMessage[128] = {};
    SQLLEN nMessage = 0;
    SignInAnswer answer;
    CDbQuery query(u"xf_Login_Check_Partner"_s);
    query.MarkReadOnly();
    // ID and password travel as parameters, so the server's views of its statements, which keep
    // showing a pooled connection's last statement while it idles, never hold the password.
    query.AddTextParam(id, kMaxLoginIdChars);
    query.AddSecretParam(password, kMaxPasswordChars);
    query.AddBound(szMessage, &nMessage);
    answer.accepted = ReadShop(query, answer.shop);
    answer.message = FetchedText(szMessage, nMessage);
    return answer;
}

} // namespace keld
