<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>SystemData</name>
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
</TS>
