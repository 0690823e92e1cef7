/*
 * Rewrites exception messages in place, keeping the UTF-8 copy behind what() in step with the
 * text.
 */
#include "V730Exception.h"

void EVX730Excetion::SetMessage(QString message)
{
    m_message = std::move(message);
    refreshUtf8();
}

void AddErrorContext(EVX730Excetion& e, const QString& context)
{
    if (dynamic_cast<EVX730InvalidVersionExcetion*>(&e) || dynamic_cast<EVX730AbortUserExcetion*>(&e)
        || context.isEmpty())
        return;
    // Repeated calls stack up, the latest context first.
    if (e.Message().isEmpty())
        e.SetMessage(context);
    else
        e.SetMessage(context + QStringLiteral("\r\n\u2022 ") + e.Message());
}
