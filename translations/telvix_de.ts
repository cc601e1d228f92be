<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Export</name>
    <message>
        <source>No snapshots to export.</source>
        <translation>Keine Schnappschüsse zum Exportieren.</translation>
    </message>
    <message>
        <source>No snapshot selected.</source>
        <translation>Kein Schnappschuss ausgewählt.</translation>
    </message>
    <message>
        <source>Export JSON</source>
        <translation>JSON exportieren</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>Export HTML</source>
        <translation>HTML exportieren</translation>
    </message>
</context>
<context>
    <name>Header</name>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Status lamp</source>
        <translation>Statusleuchte</translation>
    </message>
    <message>
        <source>Monitoring state</source>
        <translation>Überwachungszustand</translation>
    </message>
    <message>
        <source>Sections</source>
        <translation>Bereiche</translation>
    </message>
    <message>
        <source>Snapshots: %1</source>
        <translation>Schnappschüsse: %1</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Keyboard shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
</context>
<context>
    <name>PerCore</name>
    <message>
        <source>Core %1</source>
        <translation>Kern %1</translation>
    </message>
    <message>
        <source>Per-core CPU load</source>
        <translation>CPU-Last je Kern</translation>
    </message>
</context>
<context>
    <name>QuitFlow</name>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quit Telvix now?</source>
        <translation>Telvix jetzt beenden?</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Nicht mehr fragen</translation>
    </message>
    <message>
        <source>Snapshot logging is running; quitting stops it.</source>
        <translation>Die Schnappschuss-Protokollierung läuft; Beenden hält sie an.</translation>
    </message>
    <message>
        <source>An export is being written; quitting cancels it and leaves the file as it was.</source>
        <translation>Ein Export wird geschrieben; Beenden bricht ihn ab und lässt die Datei, wie sie war.</translation>
    </message>
    <message>
        <source>%1 exports are being written; quitting cancels them and leaves the files as they were.</source>
        <translation>%1 Exporte werden geschrieben; Beenden bricht sie ab und lässt die Dateien, wie sie waren.</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>Next tab</source>
        <translation>Nächster Reiter</translation>
    </message>
    <message>
        <source>Previous tab</source>
        <translation>Vorheriger Reiter</translation>
    </message>
    <message>
        <source>The first to the ninth tab</source>
        <translation>Erster bis neunter Reiter</translation>
    </message>
    <message>
        <source>Refresh Profile</source>
        <translation>Profil aktualisieren</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Export Selected...</source>
        <translation>Auswahl exportieren …</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Processes: End Process</source>
        <translation>Prozesse: Prozess beenden</translation>
    </message>
    <message>
        <source>Processes: Kill Process</source>
        <translation>Prozesse: Prozess abwürgen</translation>
    </message>
    <message>
        <source>Processes: go to the filter</source>
        <translation>Prozesse: zum Filter</translation>
    </message>
    <message>
        <source>Processes: clear the filter</source>
        <translation>Prozesse: Filter leeren</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>IDLE</source>
        <translation>BEREIT</translation>
    </message>
    <message>
        <source>RUNNING</source>
        <translation>LÄUFT</translation>
    </message>
    <message>
        <source>PAUSED</source>
        <translation>PAUSIERT</translation>
    </message>
</context>
<context>
    <name>telvix::ui::BulkExportDialog</name>
    <message>
        <source>Bulk Export Snapshots</source>
        <translation>Schnappschüsse gesammelt exportieren</translation>
    </message>
    <message>
        <source>Snapshots to export, oldest first</source>
        <translation>Zu exportierende Schnappschüsse, älteste zuerst</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>No snapshots selected.</source>
        <translation>Keine Schnappschüsse ausgewählt.</translation>
    </message>
    <message>
        <source>No snapshots available.</source>
        <translation>Keine Schnappschüsse vorhanden.</translation>
    </message>
</context>
<context>
    <name>telvix::ui::ExportJob</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen …</translation>
    </message>
    <message>
        <source>Writing &quot;%1&quot;
%2 written</source>
        <translation>„%1“ wird geschrieben
%2 geschrieben</translation>
    </message>
    <message>
        <source>Could not write &quot;%1&quot;: %2</source>
        <translation>„%1“ konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 files (*.%2)</source>
        <translation>%1-Dateien (*.%2)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>telvix::ui::GraphSlot</name>
    <message>
        <source>now</source>
        <translation>jetzt</translation>
    </message>
    <message>
        <source>-%1 min</source>
        <translation>-%1 min</translation>
    </message>
    <message>
        <source>-%1 s</source>
        <translation>-%1 s</translation>
    </message>
    <message>
        <source>%1 peak %2 · %3 peak %4</source>
        <translation>%1 Spitze %2 · %3 Spitze %4</translation>
    </message>
</context>
</TS>
