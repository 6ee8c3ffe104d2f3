<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>KivComponentRegistry</name>
    <message>
        <source>Tesmar could not load %ls.
Error: %ls
Please try again later or reinstall the product</source>
        <translation>Tesmar konnte %ls nicht laden.
Fehler: %ls
Bitte versuchen Sie es später erneut oder installieren Sie das Produkt neu</translation>
    </message>
    <message>
        <source>Tesmar could not load %ls (Error code: %d).
Please try again later or reinstall the product</source>
        <translation>Tesmar konnte %ls nicht laden (Fehlercode: %d).
Bitte versuchen Sie es später erneut oder installieren Sie das Produkt neu</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>FEHLER</translation>
    </message>
</context>
<context>
    <name>KivLinkTargetText</name>
    <message>
        <source>Warning: the text reads as an address at %1, but the link goes to %2.</source>
        <translation>Warnung: Der Text sieht aus wie eine Adresse bei %1, der Link führt aber zu %2.</translation>
    </message>
    <message>
        <source>The link text holds hidden or direction-changing characters: %1</source>
        <translation>Der Linktext enthält versteckte oder die Schreibrichtung ändernde Zeichen: %1</translation>
    </message>
    <message>
        <source>The address holds hidden or direction-changing characters; it is not opened.</source>
        <translation>Die Adresse enthält versteckte oder die Schreibrichtung ändernde Zeichen; sie wird nicht geöffnet.</translation>
    </message>
    <message>
        <source>Warning: “%1@” is a user name, not the host; the link goes to %2.</source>
        <translation>Warnung: „%1@“ ist ein Benutzername, nicht der Host; der Link führt zu %2.</translation>
    </message>
    <message>
        <source>Warning: the link goes to %1, whose letters only look like “%2”.</source>
        <translation>Warnung: Der Link führt zu %1, dessen Buchstaben nur wie „%2“ aussehen.</translation>
    </message>
</context>
<context>
    <name>KivMessageHistoryView</name>
    <message>
        <source>Position in the history</source>
        <translation>Position im Verlauf</translation>
    </message>
    <message>
        <source>Message history</source>
        <translation>Nachrichtenverlauf</translation>
    </message>
</context>
<context>
    <name>KivRichTextBase</name>
    <message>
        <source>Rich text</source>
        <translation>Formatierter Text</translation>
    </message>
</context>
<context>
    <name>KivRichTextBrowserView</name>
    <message>
        <source>Message history</source>
        <translation>Nachrichtenverlauf</translation>
    </message>
</context>
<context>
    <name>KivRichTextEditView</name>
    <message>
        <source>Save picture as</source>
        <translation>Bild speichern unter</translation>
    </message>
    <message>
        <source>picture: %1</source>
        <translation>Bild: %1</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <source>Copy link address</source>
        <translation>Linkadresse kopieren</translation>
    </message>
    <message>
        <source>Copy picture</source>
        <translation>Bild kopieren</translation>
    </message>
    <message>
        <source>Save picture as…</source>
        <translation>Bild speichern unter…</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Zoom scale: %1%. Double click to view image.</source>
        <translation>Zoomfaktor: %1 %. Doppelklick zeigt das Bild.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
</context>
</TS>
