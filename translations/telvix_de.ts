<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Alerts</name>
    <message>
        <source>CPU busy</source>
        <translation>CPU ausgelastet</translation>
    </message>
    <message>
        <source>Memory available</source>
        <translation>Verfügbarer Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Swap in use</source>
        <translation>Belegter Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>File system full</source>
        <translation>Dateisystem voll</translation>
    </message>
    <message>
        <source>Hottest CPU temperature</source>
        <translation>Höchste CPU-Temperatur</translation>
    </message>
    <message>
        <source>Memory pressure (some, 10 s)</source>
        <translation>Speicherdruck (teilweise, 10 s)</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1: %2 for %3 (threshold %4)</source>
        <translation>%1: %2 seit %3 (Schwelle %4)</translation>
    </message>
    <message>
        <source>%1: %2 (threshold %3)</source>
        <translation>%1: %2 (Schwelle %3)</translation>
    </message>
    <message>
        <source>Alert: %1</source>
        <translation>Warnung: %1</translation>
    </message>
</context>
<context>
    <name>Battery</name>
    <message>
        <source>charging</source>
        <translation>wird geladen</translation>
    </message>
    <message>
        <source>discharging</source>
        <translation>wird entladen</translation>
    </message>
    <message>
        <source>not charging</source>
        <translation>lädt nicht</translation>
    </message>
    <message>
        <source>full</source>
        <translation>voll</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>full in %1</source>
        <translation>voll in %1</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Akku</translation>
    </message>
    <message>
        <source>Battery %1</source>
        <translation>Akku %1</translation>
    </message>
    <message>
        <source>health %1</source>
        <translation>Zustand %1</translation>
    </message>
    <message>
        <source>Batteries</source>
        <translation>Akkus</translation>
    </message>
</context>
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
    <name>Metrics</name>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Arbeitsspeicher</translation>
    </message>
    <message>
        <source>Swap</source>
        <translation>Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>Network upload</source>
        <translation>Netzwerk hochladen</translation>
    </message>
    <message>
        <source>Network download</source>
        <translation>Netzwerk herunterladen</translation>
    </message>
    <message>
        <source>Disk read</source>
        <translation>Datenträger lesen</translation>
    </message>
    <message>
        <source>Disk write</source>
        <translation>Datenträger schreiben</translation>
    </message>
    <message>
        <source>Hottest processor</source>
        <translation>Heißester Prozessor</translation>
    </message>
    <message>
        <source>CPU pressure, some, last 10 s</source>
        <translation>CPU-Druck, teilweise, letzte 10 s</translation>
    </message>
    <message>
        <source>CPU pressure, full, last 10 s</source>
        <translation>CPU-Druck, vollständig, letzte 10 s</translation>
    </message>
    <message>
        <source>Memory pressure, some, last 10 s</source>
        <translation>Speicherdruck, teilweise, letzte 10 s</translation>
    </message>
    <message>
        <source>Memory pressure, full, last 10 s</source>
        <translation>Speicherdruck, vollständig, letzte 10 s</translation>
    </message>
    <message>
        <source>I/O pressure, some, last 10 s</source>
        <translation>E/A-Druck, teilweise, letzte 10 s</translation>
    </message>
    <message>
        <source>I/O pressure, full, last 10 s</source>
        <translation>E/A-Druck, vollständig, letzte 10 s</translation>
    </message>
    <message>
        <source>CPU stalled, some</source>
        <translation>CPU blockiert, teilweise</translation>
    </message>
    <message>
        <source>CPU stalled, full</source>
        <translation>CPU blockiert, vollständig</translation>
    </message>
    <message>
        <source>Memory stalled, some</source>
        <translation>Speicher blockiert, teilweise</translation>
    </message>
    <message>
        <source>Memory stalled, full</source>
        <translation>Speicher blockiert, vollständig</translation>
    </message>
    <message>
        <source>I/O stalled, some</source>
        <translation>E/A blockiert, teilweise</translation>
    </message>
    <message>
        <source>I/O stalled, full</source>
        <translation>E/A blockiert, vollständig</translation>
    </message>
    <message>
        <source>CPU stalled since boot, some</source>
        <translation>CPU blockiert seit dem Start, teilweise</translation>
    </message>
    <message>
        <source>CPU stalled since boot, full</source>
        <translation>CPU blockiert seit dem Start, vollständig</translation>
    </message>
    <message>
        <source>Memory stalled since boot, some</source>
        <translation>Speicher blockiert seit dem Start, teilweise</translation>
    </message>
    <message>
        <source>Memory stalled since boot, full</source>
        <translation>Speicher blockiert seit dem Start, vollständig</translation>
    </message>
    <message>
        <source>I/O stalled since boot, some</source>
        <translation>E/A blockiert seit dem Start, teilweise</translation>
    </message>
    <message>
        <source>I/O stalled since boot, full</source>
        <translation>E/A blockiert seit dem Start, vollständig</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Battery charge</source>
        <translation>Akkuladung</translation>
    </message>
    <message>
        <source>Battery power</source>
        <translation>Akkuleistung</translation>
    </message>
    <message>
        <source>Battery time to empty</source>
        <translation>Akku leer in</translation>
    </message>
    <message>
        <source>Battery time to full</source>
        <translation>Akku voll in</translation>
    </message>
    <message>
        <source>Busiest GPU</source>
        <translation>Am stärksten ausgelastete GPU</translation>
    </message>
    <message>
        <source>GPU memory used</source>
        <translation>Belegter GPU-Speicher</translation>
    </message>
    <message>
        <source>Hottest GPU</source>
        <translation>Heißeste GPU</translation>
    </message>
    <message>
        <source>GPU power</source>
        <translation>GPU-Leistung</translation>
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
    <name>ProcessColumns</name>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>CPU %</source>
        <translation>CPU %</translation>
    </message>
    <message>
        <source>CPU % (one core)</source>
        <translation>CPU % (ein Kern)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Sleeping</source>
        <translation>Schlafend</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Parent PID</source>
        <translation>Eltern-PID</translation>
    </message>
    <message>
        <source>Nice</source>
        <translation>Nice</translation>
    </message>
    <message>
        <source>Nice </source>
        <translation>Nice </translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>CPU time</source>
        <translation>CPU-Zeit</translation>
    </message>
    <message>
        <source>Shared memory</source>
        <translation>Gemeinsamer Speicher</translation>
    </message>
    <message>
        <source>Virtual memory</source>
        <translation>Virtueller Speicher</translation>
    </message>
    <message>
        <source>Disk read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Disk write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Control group</source>
        <translation>Control Group</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Laufend</translation>
    </message>
    <message>
        <source>Disk sleep</source>
        <translation>Ununterbrechbar</translation>
    </message>
    <message>
        <source>Zombie</source>
        <translation>Zombie</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Tracing stop</source>
        <translation>Angehalten (Ablaufverfolgung)</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Untätig</translation>
    </message>
    <message>
        <source>Dead</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Parked</source>
        <translation>Geparkt</translation>
    </message>
    <message>
        <source>Waking</source>
        <translation>Aufwachend</translation>
    </message>
    <message>
        <source>Its I/O counters cannot be read</source>
        <translation>Seine E/A-Zähler können nicht gelesen werden</translation>
    </message>
    <message>
        <source>CPU % (whole machine)</source>
        <translation>CPU % (ganzer Rechner)</translation>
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
    <name>Window</name>
    <message>
        <source>Sections</source>
        <translation>Bereiche</translation>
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
<context>
    <name>telvix::ui::MainWindow</name>
    <message>
        <source>Desktop notification not shown: %1</source>
        <translation>Desktop-Benachrichtigung nicht angezeigt: %1</translation>
    </message>
</context>
<context>
    <name>telvix::ui::ProcessDetailsWindow</name>
    <message>
        <source>Cannot be read: %1</source>
        <translation>Nicht lesbar: %1</translation>
    </message>
    <message>
        <source>Descriptor</source>
        <translation>Deskriptor</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Geöffnete Datei</translation>
    </message>
    <message>
        <source>Mapping</source>
        <translation>Zuordnung</translation>
    </message>
    <message>
        <source>Resident</source>
        <translation>Resident</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>Grenze</translation>
    </message>
    <message>
        <source>Soft</source>
        <translation>Weich</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>Hart</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>Process details</source>
        <translation>Prozessdetails</translation>
    </message>
    <message>
        <source>%1 — Details</source>
        <translation>%1 — Details</translation>
    </message>
    <message>
        <source>Details status</source>
        <translation>Detailstatus</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Wird gelesen …</translation>
    </message>
    <message>
        <source>Environment</source>
        <translation>Umgebung</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Open Files</source>
        <translation>Geöffnete Dateien</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Limits</source>
        <translation>Grenzen</translation>
    </message>
    <message>
        <source>%1 has ended.</source>
        <translation>%1 wurde beendet.</translation>
    </message>
    <message>
        <source>%1, refreshed every second.</source>
        <translation>%1, jede Sekunde aktualisiert.</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Executable</source>
        <translation>Programmdatei</translation>
    </message>
    <message>
        <source>Working folder</source>
        <translation>Arbeitsordner</translation>
    </message>
    <message>
        <source>Parents</source>
        <translation>Eltern</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Threads</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>Nice</source>
        <translation>Nice</translation>
    </message>
    <message>
        <source>Control group</source>
        <translation>Control Group</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
</context>
<context>
    <name>telvix::ui::ProcessPage</name>
    <message>
        <source>Changing the priority of %1</source>
        <translation>Das Ändern der Priorität von %1</translation>
    </message>
    <message>
        <source>Killing %1</source>
        <translation>Das Abwürgen von %1</translation>
    </message>
    <message>
        <source>Stopping %1</source>
        <translation>Das Anhalten von %1</translation>
    </message>
    <message>
        <source>Continuing %1</source>
        <translation>Das Fortsetzen von %1</translation>
    </message>
    <message>
        <source>Ending %1</source>
        <translation>Das Beenden von %1</translation>
    </message>
    <message>
        <source>Changed the priority of %1 with authentication.</source>
        <translation>Priorität von %1 mit Legitimierung geändert.</translation>
    </message>
    <message>
        <source>Killed %1 with authentication.</source>
        <translation>%1 mit Legitimierung abgewürgt.</translation>
    </message>
    <message>
        <source>Stopped %1 with authentication.</source>
        <translation>%1 mit Legitimierung angehalten.</translation>
    </message>
    <message>
        <source>Continued %1 with authentication.</source>
        <translation>%1 mit Legitimierung fortgesetzt.</translation>
    </message>
    <message>
        <source>Ended %1 with authentication.</source>
        <translation>%1 mit Legitimierung beendet.</translation>
    </message>
    <message>
        <source>Kill Process</source>
        <translation>Prozess abwürgen</translation>
    </message>
    <message>
        <source>Stop Process</source>
        <translation>Prozess anhalten</translation>
    </message>
    <message>
        <source>Continue Process</source>
        <translation>Prozess fortsetzen</translation>
    </message>
    <message>
        <source>End Process</source>
        <translation>Prozess beenden</translation>
    </message>
    <message>
        <source>It is a process of %1.</source>
        <translation>Es ist ein Prozess von %1.</translation>
    </message>
    <message>
        <source>Kill %1?</source>
        <translation>%1 abwürgen?</translation>
    </message>
    <message>
        <source>End %1?</source>
        <translation>%1 beenden?</translation>
    </message>
    <message>
        <source>The process is stopped at once and cannot save its work.</source>
        <translation>Der Prozess wird sofort gestoppt und kann seine Arbeit nicht sichern.</translation>
    </message>
    <message>
        <source>The process is asked to finish its work and exit.</source>
        <translation>Der Prozess wird gebeten, seine Arbeit abzuschließen und sich zu beenden.</translation>
    </message>
    <message>
        <source>All processes</source>
        <translation>Alle Prozesse</translation>
    </message>
    <message>
        <source>My processes</source>
        <translation>Meine Prozesse</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktive</translation>
    </message>
    <message>
        <source>Show kernel threads</source>
        <translation>Kernel-Threads anzeigen</translation>
    </message>
    <message>
        <source>Tree</source>
        <translation>Baum</translation>
    </message>
    <message>
        <source>Kill It</source>
        <translation>Abwürgen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Change Priority…</source>
        <translation>Priorität ändern …</translation>
    </message>
    <message>
        <source>Copy Command Line</source>
        <translation>Befehlszeile kopieren</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Processes</source>
        <translation>Prozesse</translation>
    </message>
    <message>
        <source>Filter by name, command line, user or PID</source>
        <translation>Nach Name, Befehlszeile, Benutzer oder PID filtern</translation>
    </message>
    <message>
        <source>Process filter</source>
        <translation>Prozessfilter</translation>
    </message>
    <message>
        <source>Which processes</source>
        <translation>Welche Prozesse</translation>
    </message>
    <message>
        <source>Show each process under its parent</source>
        <translation>Jeden Prozess unter seinem Elternprozess zeigen</translation>
    </message>
    <message>
        <source>Process status</source>
        <translation>Prozessstatus</translation>
    </message>
    <message>
        <source>Kill the process that is still running</source>
        <translation>Den noch laufenden Prozess abwürgen</translation>
    </message>
    <message>
        <source>Process count</source>
        <translation>Anzahl der Prozesse</translation>
    </message>
    <message>
        <source>Process actions</source>
        <translation>Prozessaktionen</translation>
    </message>
    <message>
        <source>Process columns</source>
        <translation>Prozessspalten</translation>
    </message>
    <message>
        <source>Tree view</source>
        <translation>Baumansicht</translation>
    </message>
    <message>
        <source>Details of the process</source>
        <translation>Details des Prozesses</translation>
    </message>
    <message>
        <source>%1 processes</source>
        <translation>%1 Prozesse</translation>
    </message>
    <message>
        <source>%1 of %2 processes</source>
        <translation>%1 von %2 Prozessen</translation>
    </message>
    <message>
        <source>An authentication is under way; try again after it.</source>
        <translation>Eine Legitimierung läuft; versuchen Sie es danach erneut.</translation>
    </message>
    <message>
        <source>%1 needs authentication.</source>
        <translation>%1 erfordert eine Legitimierung.</translation>
    </message>
    <message>
        <source>Authenticate…</source>
        <translation>Legitimieren …</translation>
    </message>
    <message>
        <source>Waiting for authentication: %1…</source>
        <translation>Warten auf Legitimierung: %1 …</translation>
    </message>
    <message>
        <source>%1 is still running %2 s after End Process.</source>
        <translation>%1 läuft %2 s nach „Prozess beenden“ noch.</translation>
    </message>
    <message>
        <source>Change Priority</source>
        <translation>Priorität ändern</translation>
    </message>
    <message>
        <source>Nice value of %1,
from -20 (first served) to 19 (served last); a lower value
or another user&apos;s process needs authentication:</source>
        <translation>Nice-Wert von %1,
von -20 (zuerst bedient) bis 19 (zuletzt bedient); ein niedrigerer Wert
oder der Prozess eines anderen Benutzers erfordert eine Legitimierung:</translation>
    </message>
    <message>
        <source>Only an administrator may lower a nice value.</source>
        <translation>Nur ein Administrator darf einen Nice-Wert senken.</translation>
    </message>
    <message>
        <source>CPU %</source>
        <translation>CPU %</translation>
    </message>
    <message>
        <source>CPU % of one core</source>
        <translation>CPU % eines Kerns</translation>
    </message>
    <message>
        <source>CPU % of the whole machine</source>
        <translation>CPU % des ganzen Rechners</translation>
    </message>
    <message>
        <source>Restore Default Columns</source>
        <translation>Standardspalten wiederherstellen</translation>
    </message>
</context>
</TS>
