/*
 * Stands in for the main window by appending each value it is given to a list, so a test can
 * compare the whole sequence of calls and not just the last state.
 */
#pragma once

#include "MainFormServices.h"

#include <QList>
#include <QStringList>

// The window side of the main window's services, recorded.
class TRecordingMainFormView final : public IMainFormView
{
public:
    struct TGlyph
    {
        int image;
        int offset;
        bool operator==(const TGlyph&) const = default;
    };

    QStringList StatusTexts;
    QStringList LogLines;
    QList<bool> CommandsEnabled;
    QList<bool> StopEnabled;
    QList<TGlyph> Glyphs;
    // Answers to the two layout queries; a test may change them before the services ask.
    int Room = 100;
    int GlyphWidth = 16;

    void SetStatusText(const QString& text) override { StatusTexts.append(text); }
    void AddLogLine(const QString& text) override { LogLines.append(text); }
    void SetCommandsEnabled(bool enabled) override { CommandsEnabled.append(enabled); }
    void SetStopEnabled(bool enabled) override { StopEnabled.append(enabled); }
    void SetLinkGlyph(int image, int offset) override { Glyphs.append({image, offset}); }
    int LinkGlyphRoom() const override { return Room; }
    int LinkGlyphWidth() const override { return GlyphWidth; }
    // There is no real window, so users of the view get null here.
    QWidget* Widget() override { return nullptr; }
};
