// The topology text: one root element whose direct children are the records,
// one element a line. Everything that reads or writes this format is here.

#include "V730RIMTopology.h"

#include "FileUtils.h"
#include "V730Exception.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <initializer_list>
#include <utility>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// A character that XML 1.0 cannot carry, not even as a character reference.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The value with "?" for each character the text could not carry; the writer
// escapes the rest (& < > " and tab, LF, CR as character references), so every
// value reads back as it was written.
QString XmlSafe(const QString& value)
{
    QString safe;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = value[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && value[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(value[i], value[i + 1]);
            width = 2;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFF;
        }
        if (!IsXmlChar(c)) {
            if (safe.isNull())
                safe = value.left(i);
            safe += u'?';
        } else if (!safe.isNull()) {
            safe += QStringView(value).mid(i, width);
        }
        i += width - 1;
    }
    return safe.isNull() ? value : safe;
}

using TAttribute = std::pair<QStringView, const QString&>;

void WriteElement(QXmlStreamWriter& writer, QStringView name, std::initializer_list<TAttribute> attributes)
{
    writer.writeEmptyElement(name.toString());
    for (const TAttribute& attribute : attributes)
        writer.writeAttribute(attribute.first.toString(), XmlSafe(attribute.second));
}

// A missing attribute gives an empty text.
QString Attribute(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(QLatin1StringView(name)).toString();
}

} // namespace

// The records of one text, built apart from the model so that a text that
// turns out malformed leaves the model as it was.
class TRIMConfig::TLoader
{
public:
    explicit TLoader(TRIMConfig* config)
        : plmNets(std::make_unique<TPlmNetList>(config)), nodes(std::make_unique<TNodeList>(config)),
          repitors(std::make_unique<TRepitorList>(config)), routes(std::make_unique<TRouteList>(config)),
          listRoutes(std::make_unique<TListRouteList>(config))
    {
    }

    // Adds the record of one child element of the root; other names are
    // skipped. Node and repeater ids already present drop the record, and a
    // row without a route number gets the smallest one not yet used.
    void AddElement(QStringView name, const QXmlStreamAttributes& a)
    {
        if (name == u"plm_net") {
            auto meter = std::make_unique<TPlmNet>();
            meter->SetId(Attribute(a, "unit_id"));
            meter->set_l_address(Attribute(a, "l_address"));
            meter->set_address_485(Attribute(a, "address_485"));
            meter->set_l_group(Attribute(a, "l_group"));
            meter->set_phase(Attribute(a, "phase"));
            meter->set_stats(Attribute(a, "stats"));
            append(*plmNets, std::move(meter));
        } else if (name == u"node") {
            auto node = std::make_unique<TNode>();
            node->SetId(Attribute(a, "node_id"));
            node->SetRepeater(0, Attribute(a, "repeator1"));
            node->SetRepeater(1, Attribute(a, "repeator2"));
            node->SetRepeater(2, Attribute(a, "repeator3"));
            node->SetRepeater(3, Attribute(a, "repeator4"));
            if (firstOf(m_nodeIds, node->node_id()))
                append(*nodes, std::move(node));
        } else if (name == u"repitor") {
            auto repeater = std::make_unique<TRepitor>(Attribute(a, "unit_id"), Attribute(a, "node_id"));
            if (firstOf(m_repeaterIds, repeater->unit_id()))
                append(*repitors, std::move(repeater));
        } else if (name == u"route") {
            auto row = std::make_unique<TRoute>(Attribute(a, "route_id"), Attribute(a, "node_id"),
                                                Attribute(a, "index_r"), Attribute(a, "mask"));
            if (row->route_id().isEmpty())
                row->SetId(nextFreeRoute());
            m_routeIds.insert(row->route_id().toCaseFolded());
            append(*routes, std::move(row));
        } else if (name == u"list_route") {
            append(*listRoutes, std::make_unique<TListRoute>(Attribute(a, "unit_id"), Attribute(a, "ind_relaying"),
                                                            Attribute(a, "route")));
        }
    }

    std::unique_ptr<TPlmNetList> plmNets;
    std::unique_ptr<TNodeList> nodes;
    std::unique_ptr<TRepitorList> repitors;
    std::unique_ptr<TRouteList> routes;
    std::unique_ptr<TListRouteList> listRoutes;

private:
    static bool firstOf(QSet<QString>& ids, const QString& id)
    {
        const qsizetype before = ids.size();
        ids.insert(id.toCaseFolded());
        return ids.size() != before;
    }

    // Route numbers only join the set while loading, so the smallest free one
    // never goes down.
    QString nextFreeRoute()
    {
        while (m_routeIds.contains(QString::number(m_nextRoute)))
            ++m_nextRoute;
        return QString::number(m_nextRoute);
    }

    static void append(TIdList& list, std::unique_ptr<TIdMember> record)
    {
        TRIMConfig::AppendLoaded(list, std::move(record));
    }

    QSet<QString> m_nodeIds;
    QSet<QString> m_repeaterIds;
    QSet<QString> m_routeIds;
    qint64 m_nextRoute = 1;
};

// ---- Records ---------------------------------------------------------------

QString TIdMember::ToXML() const
{
    QString text;
    QXmlStreamWriter writer(&text);
    WriteXML(writer);
    // Closes the element without writing anything after it.
    writer.writeCharacters(QString());
    return text;
}

void TPlmNet::WriteXML(QXmlStreamWriter& writer) const
{
    WriteElement(writer, u"plm_net",
                 {{u"unit_id", unit_id()}, {u"l_address", m_lAddress}, {u"address_485", m_address485},
                  {u"l_group", m_lGroup}, {u"phase", m_phase}});
}

void TNode::WriteXML(QXmlStreamWriter& writer) const
{
    WriteElement(writer, u"node",
                 {{u"node_id", node_id()}, {u"repeator1", m_slots[0]}, {u"repeator2", m_slots[1]},
                  {u"repeator3", m_slots[2]}, {u"repeator4", m_slots[3]}});
}

void TRepitor::WriteXML(QXmlStreamWriter& writer) const
{
    WriteElement(writer, u"repitor", {{u"unit_id", unit_id()}, {u"node_id", m_nodeId}});
}

void TRoute::WriteXML(QXmlStreamWriter& writer) const
{
    WriteElement(writer, u"route",
                 {{u"route_id", route_id()}, {u"node_id", m_nodeId}, {u"index_r", m_indexR}, {u"mask", m_mask}});
}

void TListRoute::WriteXML(QXmlStreamWriter& writer) const
{
    WriteElement(writer, u"list_route",
                 {{u"unit_id", unit_id()}, {u"ind_relaying", m_indRelaying}, {u"route", m_route}});
}

QString TIdList::ToText() const
{
    QString text;
    for (int i = 0; i < GetCount(); ++i)
        text += GetItem(i)->ToXML() + LineEnd;
    return text;
}

// ---- The model -------------------------------------------------------------

void TRIMConfig::AppendLoaded(TIdList& list, std::unique_ptr<TIdMember> record)
{
    list.m_items.SetAutoSort(false);
    list.AppendLoaded(std::move(record));
}

void TRIMConfig::EndLoad(TIdList& list)
{
    list.m_items.SetAutoSort(true);
}

// The walk takes the root's direct children in order, skipping whitespace
// between them and whatever an element holds, and ends at the first other
// text, CDATA section, comment or processing instruction; the rest of the
// text must still be well-formed. A document type is refused: the text has no
// business declaring entities, let alone external ones.
bool TRIMConfig::LoadFromXML(const QString& text, QString* errorText)
{
    TLoader loaded(this);
    QXmlStreamReader reader(text);
    int depth = 0;
    bool walking = true;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            reader.raiseError(QStringLiteral("DOCTYPE"));
            break;
        case QXmlStreamReader::StartElement:
            if (++depth == 2 && walking)
                loaded.AddElement(reader.name(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1 && (reader.isCDATA() || !reader.isWhitespace()))
                walking = false;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1)
                walking = false;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        if (errorText)
            *errorText = QStringLiteral("Не удалось загрузить топологию сети: ошибка XML в строке %1.")
                             .arg(reader.lineNumber());
        return false;
    }
    for (TIdList* list : std::initializer_list<TIdList*>{loaded.plmNets.get(), loaded.nodes.get(),
                                                          loaded.repitors.get(), loaded.routes.get(),
                                                          loaded.listRoutes.get()})
        EndLoad(*list);
    m_plmNets.swap(loaded.plmNets);
    m_nodes.swap(loaded.nodes);
    m_repitors.swap(loaded.repitors);
    m_routes.swap(loaded.routes);
    m_listRoutes.swap(loaded.listRoutes);
    return true;
}

QString TRIMConfig::SaveToXML() const
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("configurator_state"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writer.writeAttribute(QStringLiteral("encoding"), QStringLiteral("utf-8"));
    writer.writeCharacters(LineEnd);
    for (const TIdList* list : std::initializer_list<const TIdList*>{m_plmNets.get(), m_nodes.get(), m_repitors.get(),
                                                                      m_routes.get(), m_listRoutes.get()}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            list->GetItem(i)->WriteXML(writer);
            writer.writeCharacters(LineEnd);
        }
    }
    writer.writeEndElement();
    return text;
}

void TRIMConfig::LoadFromXMLFile(const QString& fileName)
{
    QString text;
    if (!LoadTextFromFile(fileName, text))
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: %1.").arg(fileName));
    QString error;
    if (!LoadFromXML(text, &error))
        throw EVX730Excetion(error);
}

void TRIMConfig::SaveToXMLFile(const QString& fileName) const
{
    if (!SaveTextToFile(fileName, SaveToXML(), false, false))
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: %1.").arg(fileName));
}
