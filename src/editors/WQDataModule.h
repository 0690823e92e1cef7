#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The pictures every tag tree shows, made once when the program starts.
// Indexes of ilTags: 0 the "Система" root, 1 a device, 2 a slot, 3 to 6 the
// signal groups, 7 to 11 the signal types, 12 an export task, 15 a modem
// pool, 16 a time source (13 and 14 are spare). ilIECElements: an IEC
// element and an element group.
class TdmWQ
{
public:
    TdmWQ();
    TdmWQ(const TdmWQ&) = delete;
    TdmWQ& operator=(const TdmWQ&) = delete;

    static constexpr int kTagImageCount = 17;
    static constexpr int kIECImageCount = 2;
    static constexpr int kImageSize = 16;

    const QList<QPixmap>& ilTags() const { return m_tags; }
    const QList<QPixmap>& ilIECElements() const { return m_iecElements; }
    // The picture of an index of ilTags; a null icon outside the list.
    QIcon TagIcon(int index) const;

private:
    QList<QPixmap> m_tags;
    QList<QPixmap> m_iecElements;
};

// The program's one image module, made on first use (after the application
// object exists).
TdmWQ& dmWQ();
