<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AssistantWords</name>
    <message numerus="yes">
        <source>%n suggestion(s) of the assistant’s didn’t pass and are left out.</source>
        <translation>
            <numerusform>%n suggestion of the assistant’s didn’t pass and is left out.</numerusform>
            <numerusform>%n suggestions of the assistant’s didn’t pass and are left out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changed in the last week are left out.</source>
        <translation>
            <numerusform>%n changed in the last week is left out.</numerusform>
            <numerusform>%n changed in the last week are left out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n folder(s) reviewed ›</source>
        <translation>
            <numerusform>%n folder reviewed ›</numerusform>
            <numerusform>%n folders reviewed ›</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 item(s) · %2 went to the Trash.</source>
        <translation>
            <numerusform>%1 item · %2 went to the Trash.</numerusform>
            <numerusform>%1 items · %2 went to the Trash.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SidebarWords</name>
    <message numerus="yes">
        <source>%n group(s) found</source>
        <translation>
            <numerusform>%n group found</numerusform>
            <numerusform>%n groups found</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SystemDataWording</name>
    <message numerus="yes">
        <source>%n more part(s) — %1%2</source>
        <translation>
            <numerusform>%n more part — %1%2</numerusform>
            <numerusform>%n more parts — %1%2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n more named part(s) · %1 — all listed under System Data on Today.</source>
        <translation>
            <numerusform>%n more named part · %1 — all listed under System Data on Today.</numerusform>
            <numerusform>%n more named parts · %1 — all listed under System Data on Today.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::BrindlemoorApp</name>
    <message numerus="yes">
        <source>%n item(s) an interrupted move put in the Trash can be put back from Activity</source>
        <translation>
            <numerusform>%n item an interrupted move put in the Trash can be put back from Activity</numerusform>
            <numerusform>%n items an interrupted move put in the Trash can be put back from Activity</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) Brindlemoor never moves stay in the Trash for the file manager</source>
        <translation>
            <numerusform>%n item Brindlemoor never moves stay in the Trash for the file manager</numerusform>
            <numerusform>%n items Brindlemoor never moves stay in the Trash for the file manager</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::ConfirmTrashSheet</name>
    <message numerus="yes">
        <source>Move %n item(s) to your Trash?</source>
        <translation>
            <numerusform>Move %n item to your Trash?</numerusform>
            <numerusform>Move %n items to your Trash?</numerusform>
        </translation>
    </message>
</context>
</TS>
