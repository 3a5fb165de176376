<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ActivityWords</name>
    <message numerus="yes">
        <source>Put back %n item(s) (%1).</source>
        <translation>
            <numerusform>Put back %n item (%1).</numerusform>
            <numerusform>Put back %n items (%1).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) were already back where they were.</source>
        <translation>
            <numerusform>%n item was already back where it was.</numerusform>
            <numerusform>%n items were already back where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n were already back.</source>
        <translation>
            <numerusform>%n was already back.</numerusform>
            <numerusform>%n were already back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 item(s)</source>
        <translation>
            <numerusform>%1 item</numerusform>
            <numerusform>%1 items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You moved %1 to the Trash — it left %2 in %n place(s)</source>
        <translation>
            <numerusform>You moved %1 to the Trash — it left %2 in %n place</numerusform>
            <numerusform>You moved %1 to the Trash — it left %2 in %n places</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 was removed — it left %2 in %n place(s)</source>
        <translation>
            <numerusform>%1 was removed — it left %2 in %n place</numerusform>
            <numerusform>%1 was removed — it left %2 in %n places</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Caches cleaned on %1 came back: %2 in %n day(s)</source>
        <translation>
            <numerusform>Caches cleaned on %1 came back: %2 in %n day</numerusform>
            <numerusform>Caches cleaned on %1 came back: %2 in %n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AppsLists</name>
    <message numerus="yes">
        <source>%n item(s) of %1 are in the Trash</source>
        <translation>
            <numerusform>%n item of %1 is in the Trash</numerusform>
            <numerusform>%n items of %1 are in the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) of %1 are back where they were</source>
        <translation>
            <numerusform>%n item of %1 is back where it was</numerusform>
            <numerusform>%n items of %1 are back where they were</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) · %1 went to the Trash. Put it back from Activity.</source>
        <translation>
            <numerusform>%n item · %1 went to the Trash. Put it back from Activity.</numerusform>
            <numerusform>%n items · %1 went to the Trash. Put it back from Activity.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) (%1).</source>
        <translation>
            <numerusform>Put back %n item (%1).</numerusform>
            <numerusform>Put back %n items (%1).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) were already back where they were.</source>
        <translation>
            <numerusform>%n item was already back where it was.</numerusform>
            <numerusform>%n items were already back where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n were already back.</source>
        <translation>
            <numerusform>%n was already back.</numerusform>
            <numerusform>%n were already back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n stayed in the Trash: something now sits where it was, or the Trash was emptied.</source>
        <translation>
            <numerusform>%n stayed in the Trash: something now sits where it was, or the Trash was emptied.</numerusform>
            <numerusform>%n stayed in the Trash: something now sits where it was, or the Trash was emptied.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AppsWords</name>
    <message numerus="yes">
        <source>its name(s)</source>
        <translation>
            <numerusform>its name</numerusform>
            <numerusform>its names</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Hide the %1 smaller trace(s)</source>
        <translation>
            <numerusform>Hide the %1 smaller trace</numerusform>
            <numerusform>Hide the %1 smaller traces</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Plus %1 smaller trace(s), under 1 MB each · %2 in all</source>
        <translation>
            <numerusform>Plus %1 smaller trace, under 1 MB each · %2 in all</numerusform>
            <numerusform>Plus %1 smaller traces, under 1 MB each · %2 in all</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You kept these for a reinstall. %1 isn’t installed; these %n item(s) carry %2.</source>
        <translation>
            <numerusform>You kept these for a reinstall. %1 isn’t installed; this item carries %2.</numerusform>
            <numerusform>You kept these for a reinstall. %1 isn’t installed; these %n items carry %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 isn’t installed anymore. These %n item(s) carry %2.</source>
        <translation>
            <numerusform>%1 isn’t installed anymore. This item carries %2.</numerusform>
            <numerusform>%1 isn’t installed anymore. These %n items carry %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in %n item(s), listed in Activity. Put Back restores them until you empty the Trash.</source>
        <translation>
            <numerusform>%1 in %n item, listed in Activity. Put Back restores it until you empty the Trash.</numerusform>
            <numerusform>%1 in %n items, listed in Activity. Put Back restores them until you empty the Trash.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n item(s) · %1</source>
        <translation>
            <numerusform>Move %n item · %1</numerusform>
            <numerusform>Move %n items · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n item(s) to the Trash · %1</source>
        <translation>
            <numerusform>Move %n item to the Trash · %1</numerusform>
            <numerusform>Move %n items to the Trash · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n item(s) (%1) to the Trash?</source>
        <translation>
            <numerusform>Move %n item (%1) to the Trash?</numerusform>
            <numerusform>Move %n items (%1) to the Trash?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n week(s) ago</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n month(s) ago</source>
        <translation>
            <numerusform>%n month ago</numerusform>
            <numerusform>%n months ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n year(s) ago</source>
        <translation>
            <numerusform>%n year ago</numerusform>
            <numerusform>%n years ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The app is %1, its data %2 in %n place(s).</source>
        <translation>
            <numerusform>The app is %1, its data %2 in %n place.</numerusform>
            <numerusform>The app is %1, its data %2 in %n places.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The app’s size is unknown, its data %1 in %n place(s).</source>
        <translation>
            <numerusform>The app’s size is unknown, its data %1 in %n place.</numerusform>
            <numerusform>The app’s size is unknown, its data %1 in %n places.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You moved %1 to the Trash %2. These %n item(s) belonged to it.</source>
        <translation>
            <numerusform>You moved %1 to the Trash %2. This item belonged to it.</numerusform>
            <numerusform>You moved %1 to the Trash %2. These %n items belonged to it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 is in the Trash. These %n item(s) belonged to it.</source>
        <translation>
            <numerusform>%1 is in the Trash. This item belonged to it.</numerusform>
            <numerusform>%1 is in the Trash. These %n items belonged to it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The app is %1; its data, %2 in %n place(s), couldn’t be listed.</source>
        <translation>
            <numerusform>The app is %1; its data, %2 in %n place, couldn’t be listed.</numerusform>
            <numerusform>The app is %1; its data, %2 in %n places, couldn’t be listed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The app’s size is unknown; its data, %1 in %n place(s), couldn’t be listed.</source>
        <translation>
            <numerusform>The app’s size is unknown; its data, %1 in %n place, couldn’t be listed.</numerusform>
            <numerusform>The app’s size is unknown; its data, %1 in %n places, couldn’t be listed.</numerusform>
        </translation>
    </message>
</context>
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
    <message numerus="yes">
        <source>Files shows %n image(s) here as %1 each — they’re sparse, %2 on disk.</source>
        <translation>
            <numerusform>Files shows %n image here as %1 — it’s sparse, %2 on disk.</numerusform>
            <numerusform>Files shows %n images here as %1 each — they’re sparse, %2 on disk.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CompanionNoticeWords</name>
    <message numerus="yes">
        <source>It left %1 behind in %n place(s). Want to look before you empty the Trash?</source>
        <translation>
            <numerusform>It left %1 behind in %n place. Want to look before you empty the Trash?</numerusform>
            <numerusform>It left %1 behind in %n places. Want to look before you empty the Trash?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>It left %1 behind in %n place(s). Want to look at them?</source>
        <translation>
            <numerusform>It left %1 behind in %n place. Want to look at them?</numerusform>
            <numerusform>It left %1 behind in %n places. Want to look at them?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GrowthWords</name>
    <message numerus="yes">
        <source>about %n day(s)</source>
        <translation>
            <numerusform>about a day</numerusform>
            <numerusform>about %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n month(s)</source>
        <translation>
            <numerusform>~%n month</numerusform>
            <numerusform>~%n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n day(s)</source>
        <translation>
            <numerusform>~%n day</numerusform>
            <numerusform>~%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MapWords</name>
    <message numerus="yes">
        <source>%1 item(s) in %2, each too small to draw on its own.</source>
        <translation>
            <numerusform>%1 item in %2, each too small to draw on its own.</numerusform>
            <numerusform>%1 items in %2, each too small to draw on its own.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>What %1 keeps in your home folder, in %2 place(s).</source>
        <translation>
            <numerusform>What %1 keeps in your home folder, in %2 place.</numerusform>
            <numerusform>What %1 keeps in your home folder, in %2 places.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 file(s)</source>
        <translation>
            <numerusform>%1 file</numerusform>
            <numerusform>%1 files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n item(s) to Trash · %1</source>
        <translation>
            <numerusform>Move %n item to Trash · %1</numerusform>
            <numerusform>Move %n items to Trash · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 item(s)</source>
        <translation>
            <numerusform>%1 item</numerusform>
            <numerusform>%1 items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MoveWords</name>
    <message numerus="yes">
        <source>%1 %n more stayed too.</source>
        <translation>
            <numerusform>%1 %n more stayed too.</numerusform>
            <numerusform>%1 %n more stayed too.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PageNoticeText</name>
    <message numerus="yes">
        <source>Put back %1. %n couldn&apos;t be restored. Their original locations may be occupied, or the files in Trash may have changed. Resolve the conflict and try again, or review them in Activity.</source>
        <translation>
            <numerusform>Put back %1. %n couldn&apos;t be restored. Its original location may be occupied, or the file in Trash may have changed. Resolve the conflict and try again, or review it in Activity.</numerusform>
            <numerusform>Put back %1. %n couldn&apos;t be restored. Their original locations may be occupied, or the files in Trash may have changed. Resolve the conflict and try again, or review them in Activity.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %1. The journal no longer holds this move, so the other %n can&apos;t be put back from here. Look for them in the Trash in Files.</source>
        <translation>
            <numerusform>Put back %1. The journal no longer holds this move, so the other item can&apos;t be put back from here. Look for it in the Trash in Files.</numerusform>
            <numerusform>Put back %1. The journal no longer holds this move, so the other %n can&apos;t be put back from here. Look for them in the Trash in Files.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back — %n item(s) returned to their original locations.</source>
        <translation>
            <numerusform>Put back — %n item returned to its original location.</numerusform>
            <numerusform>Put back — %n items returned to their original locations.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Nothing to put back — %n item(s) were already back in their original locations.</source>
        <translation>
            <numerusform>Nothing to put back — %n item was already back in its original location.</numerusform>
            <numerusform>Nothing to put back — %n items were already back in their original locations.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The Trash was emptied: what moved from here (%n item(s)) can&apos;t come back, and its space is free now.</source>
        <translation>
            <numerusform>The Trash was emptied: what moved from here (%n item) can&apos;t come back, and its space is free now.</numerusform>
            <numerusform>The Trash was emptied: what moved from here (%n items) can&apos;t come back, and its space is free now.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) were emptied from the Trash and can&apos;t come back.</source>
        <translation>
            <numerusform>%n item was emptied from the Trash and can&apos;t come back.</numerusform>
            <numerusform>%n items were emptied from the Trash and can&apos;t come back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %1. %n left the Trash but couldn&apos;t go back: a folder on the way back moved meanwhile. Activity says where they lie.</source>
        <translation>
            <numerusform>Put back %1. %n item left the Trash but couldn&apos;t go back: a folder on the way back moved meanwhile. Activity says where it lies.</numerusform>
            <numerusform>Put back %1. %n items left the Trash but couldn&apos;t go back: a folder on the way back moved meanwhile. Activity says where they lie.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PlanWords</name>
    <message numerus="yes">
        <source>%n sit too close to your personal data, so they were left out.</source>
        <translation>
            <numerusform>%n sits too close to your personal data, so it was left out.</numerusform>
            <numerusform>%n sit too close to your personal data, so they were left out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n left out.</source>
        <translation>
            <numerusform>%n left out.</numerusform>
            <numerusform>%n left out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n left out — %1.</source>
        <translation>
            <numerusform>%n left out — %1.</numerusform>
            <numerusform>%n left out — %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProgressWords</name>
    <message numerus="yes">
        <source>%n item(s) scanned</source>
        <translation>
            <numerusform>%n item scanned</numerusform>
            <numerusform>%n items scanned</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PutBack</name>
    <message numerus="yes">
        <source>Put back %n item(s)</source>
        <translation>
            <numerusform>Put back %n item</numerusform>
            <numerusform>Put back %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %1 of %n item(s)</source>
        <translation>
            <numerusform>Put back %1 of %n item</numerusform>
            <numerusform>Put back %1 of %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) were already back where they were.</source>
        <translation>
            <numerusform>%n item was already back where it was.</numerusform>
            <numerusform>%n items were already back where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) were already back where they were; %1 couldn’t — see Activity.</source>
        <translation>
            <numerusform>%n item was already back where it was; %1 couldn’t — see Activity.</numerusform>
            <numerusform>%n items were already back where they were; %1 couldn’t — see Activity.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Putting back %n item(s)</source>
        <translation>
            <numerusform>Putting back %n item</numerusform>
            <numerusform>Putting back %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) · %1 where it was.</source>
        <translation>
            <numerusform>Put back %n item · %1 where it was.</numerusform>
            <numerusform>Put back %n items · %1 where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) · %1 where it was; 1 was already back.</source>
        <translation>
            <numerusform>Put back %n item · %1 where it was; 1 was already back.</numerusform>
            <numerusform>Put back %n items · %1 where they were; 1 was already back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) · %1 where it was; %2 were already back.</source>
        <translation>
            <numerusform>Put back %n item · %1 where it was; %2 were already back.</numerusform>
            <numerusform>Put back %n items · %1 where they were; %2 were already back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) · %1; %2 couldn’t — see Activity.</source>
        <translation>
            <numerusform>Put back %n item · %1; %2 couldn’t — see Activity.</numerusform>
            <numerusform>Put back %n items · %1; %2 couldn’t — see Activity.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) · %1; 1 was already back; %2 couldn’t — see Activity.</source>
        <translation>
            <numerusform>Put back %n item · %1; 1 was already back; %2 couldn’t — see Activity.</numerusform>
            <numerusform>Put back %n items · %1; 1 was already back; %2 couldn’t — see Activity.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) · %1; %2 were already back; %3 couldn’t — see Activity.</source>
        <translation>
            <numerusform>Put back %n item · %1; %2 were already back; %3 couldn’t — see Activity.</numerusform>
            <numerusform>Put back %n items · %1; %2 were already back; %3 couldn’t — see Activity.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RelativeTimeText</name>
    <message numerus="yes">
        <source>%n min ago</source>
        <translation>
            <numerusform>%n min ago</numerusform>
            <numerusform>%n min ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n h ago</source>
        <translation>
            <numerusform>%n h ago</numerusform>
            <numerusform>%n h ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ReviewMoveWords</name>
    <message numerus="yes">
        <source>%n stayed in place — %1</source>
        <translation>
            <numerusform>%n stayed in place — %1</numerusform>
            <numerusform>%n stayed in place — %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checking %n file(s) before they move</source>
        <translation>
            <numerusform>Checking %n file before they move</numerusform>
            <numerusform>Checking %n files before they move</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moving %n file(s) to the Trash</source>
        <translation>
            <numerusform>Moving %n file to the Trash</numerusform>
            <numerusform>Moving %n files to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) · %1 went to the Trash; stopped, 1 left where it was.</source>
        <translation>
            <numerusform>%n file · %1 went to the Trash; stopped, 1 left where it was.</numerusform>
            <numerusform>%n files · %1 went to the Trash; stopped, 1 left where it was.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) · %1 went to the Trash; stopped, %2 left where they were.</source>
        <translation>
            <numerusform>%n file · %1 went to the Trash; stopped, %2 left where they were.</numerusform>
            <numerusform>%n files · %1 went to the Trash; stopped, %2 left where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) · %1 went to the Trash. Put them back from Activity at any time.</source>
        <translation>
            <numerusform>%n file · %1 went to the Trash. Put it back from Activity at any time.</numerusform>
            <numerusform>%n files · %1 went to the Trash. Put them back from Activity at any time.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ReviewWords</name>
    <message numerus="yes">
        <source>Shares its space with %n other name(s) (a clone or hard link) — nothing to free here</source>
        <translation>
            <numerusform>Shares its space with %n other name (a clone or hard link) — nothing to free here</numerusform>
            <numerusform>Shares its space with %n other names (a clone or hard link) — nothing to free here</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in %2 extra copy(s)</source>
        <translation>
            <numerusform>%1 in %2 extra copy</numerusform>
            <numerusform>%1 in %2 extra copies</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 more copy(s) are reflinked copies. Reflinked copies share their space with the original, so removing one would free nothing — they aren’t counted.</source>
        <translation>
            <numerusform>%1 more copy is a reflinked copy. Reflinked copies share their space with the original, so removing one would free nothing — they aren’t counted.</numerusform>
            <numerusform>%1 more copies are reflinked copies. Reflinked copies share their space with the original, so removing one would free nothing — they aren’t counted.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n date(s) come from the file system, because the desktop’s recently used list had no record. %1 records reads only now and then, so treat them as approximate.</source>
        <translation>
            <numerusform>%n date comes from the file system, because the desktop’s recently used list had no record. %1 records reads only now and then, so treat it as approximate.</numerusform>
            <numerusform>%n dates come from the file system, because the desktop’s recently used list had no record. %1 records reads only now and then, so treat them as approximate.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of these sit(s) in Downloads, Documents, Videos or another of your own folders, where Brindlemoor moves nothing picked by hand. Open them in %1 to decide.</source>
        <translation>
            <numerusform>%n of these sits in Downloads, Documents, Videos or another of your own folders, where Brindlemoor moves nothing picked by hand. Open it in %1 to decide.</numerusform>
            <numerusform>%n of these sit in Downloads, Documents, Videos or another of your own folders, where Brindlemoor moves nothing picked by hand. Open them in %1 to decide.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) · %1</source>
        <translation>
            <numerusform>%n item · %1</numerusform>
            <numerusform>%n items · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 selected · %n item(s)</source>
        <translation>
            <numerusform>%1 selected · %n item</numerusform>
            <numerusform>%1 selected · %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move %n item(s) to your Trash?</source>
        <translation>
            <numerusform>Move %n item to your Trash?</numerusform>
            <numerusform>Move %n items to your Trash?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n snapper snapshot(s)</source>
        <translation>
            <numerusform>%n snapper snapshot</numerusform>
            <numerusform>%n snapper snapshots</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n snapshot(s)</source>
        <translation>
            <numerusform>Deleted %n snapshot</numerusform>
            <numerusform>Deleted %n snapshots</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n snapshot(s)…</source>
        <translation>
            <numerusform>Delete %n snapshot…</numerusform>
            <numerusform>Delete %n snapshots…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n snapshot(s)? This cannot be put back.</source>
        <translation>
            <numerusform>Delete %n snapshot? This cannot be put back.</numerusform>
            <numerusform>Delete %n snapshots? This cannot be put back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n more are protected, so they were left out — open them in Files to decide.</source>
        <translation>
            <numerusform>%n more is protected, so it was left out — open it in Files to decide.</numerusform>
            <numerusform>%n more are protected, so they were left out — open them in Files to decide.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changed since Brindlemoor looked and were left out.</source>
        <translation>
            <numerusform>%n changed since Brindlemoor looked and was left out.</numerusform>
            <numerusform>%n changed since Brindlemoor looked and were left out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n stay, so that one copy of each file stays.</source>
        <translation>
            <numerusform>%n stays, so that one copy of its file stays.</numerusform>
            <numerusform>%n stay, so that one copy of each file stays.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n snapshot(s) · stopped, %1 left</source>
        <translation>
            <numerusform>Deleted %n snapshot · stopped, %1 left</numerusform>
            <numerusform>Deleted %n snapshots · stopped, %1 left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of these stay(s) where they are: Brindlemoor won’t move them — point at each Protected pill to see why. Open them in %1 to decide.</source>
        <translation>
            <numerusform>%n of these stays where it is: Brindlemoor won’t move it — point at its Protected pill to see why. Open it in %1 to decide.</numerusform>
            <numerusform>%n of these stay where they are: Brindlemoor won’t move them — point at each Protected pill to see why. Open them in %1 to decide.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The copy the menu entry “%1” starts stays, and the Sweep moves the other(s) as installer(s) already used.</source>
        <translation>
            <numerusform>The copy the menu entry “%1” starts stays, and the Sweep moves the other as an installer already used.</numerusform>
            <numerusform>The copy the menu entry “%1” starts stays, and the Sweep moves the others as installers already used.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The copy the command “%1” runs stays, and the Sweep moves the other(s) as installer(s) already used.</source>
        <translation>
            <numerusform>The copy the command “%1” runs stays, and the Sweep moves the other as an installer already used.</numerusform>
            <numerusform>The copy the command “%1” runs stays, and the Sweep moves the others as installers already used.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>One copy always stays, and the Sweep moves the other(s) as installer(s) already used.</source>
        <translation>
            <numerusform>One copy always stays, and the Sweep moves the other as an installer already used.</numerusform>
            <numerusform>One copy always stays, and the Sweep moves the others as installers already used.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ScanJobWords</name>
    <message numerus="yes">
        <source>Checking %n item(s) before they move</source>
        <translation>
            <numerusform>Checking %n item before they move</numerusform>
            <numerusform>Checking %n items before they move</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checked: %n item(s) · %1, waiting for you to confirm.</source>
        <translation>
            <numerusform>Checked: %n item · %1, waiting for you to confirm.</numerusform>
            <numerusform>Checked: %n items · %1, waiting for you to confirm.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moving %n item(s) to the Trash</source>
        <translation>
            <numerusform>Moving %n item to the Trash</numerusform>
            <numerusform>Moving %n items to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checking %1 of %2 · %3 file(s) read</source>
        <translation>
            <numerusform>Checking %1 of %2 · %3 file read</numerusform>
            <numerusform>Checking %1 of %2 · %3 files read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Moved %1 of %2 · %3 of %4 · %5 file(s) checked</source>
        <translation>
            <numerusform>Moved %1 of %2 · %3 of %4 · %5 file checked</numerusform>
            <numerusform>Moved %1 of %2 · %3 of %4 · %5 files checked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) · %1 went to the Trash; stopped, 1 left where it was.</source>
        <translation>
            <numerusform>%n item · %1 went to the Trash; stopped, 1 left where it was.</numerusform>
            <numerusform>%n items · %1 went to the Trash; stopped, 1 left where it was.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) · %1 went to the Trash; stopped, %2 left where they were.</source>
        <translation>
            <numerusform>%n item · %1 went to the Trash; stopped, %2 left where they were.</numerusform>
            <numerusform>%n items · %1 went to the Trash; stopped, %2 left where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) · %1 went to the Trash. Put them back from Activity at any time.</source>
        <translation>
            <numerusform>%n item · %1 went to the Trash. Put it back from Activity at any time.</numerusform>
            <numerusform>%n items · %1 went to the Trash. Put them back from Activity at any time.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SettingsWords</name>
    <message numerus="yes">
        <source>%1 folder(s) it can’t read</source>
        <translation>
            <numerusform>%1 folder it can’t read</numerusform>
            <numerusform>%1 folders it can’t read</numerusform>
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
    <name>SweepWords</name>
    <message numerus="yes">
        <source>%1 of %n folder(s)</source>
        <translation>
            <numerusform>%1 of %n folder</numerusform>
            <numerusform>%1 of %n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Not&#xa0;listed:&#xa0;%n smaller group(s), each under 10&#xa0;MB.</source>
        <translation>
            <numerusform>Not&#xa0;listed:&#xa0;%n smaller group, each under 10&#xa0;MB.</numerusform>
            <numerusform>Not&#xa0;listed:&#xa0;%n smaller groups, each under 10&#xa0;MB.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) ticked · %1</source>
        <translation>
            <numerusform>%n group ticked · %1</numerusform>
            <numerusform>%n groups ticked · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) stayed in place — %1</source>
        <translation>
            <numerusform>%n item stayed in place — %1</numerusform>
            <numerusform>%n items stayed in place — %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) were already back where they were.</source>
        <translation>
            <numerusform>%n item was already back where it was.</numerusform>
            <numerusform>%n items were already back where they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) (%1).</source>
        <translation>
            <numerusform>Put back %n item (%1).</numerusform>
            <numerusform>Put back %n items (%1).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 is reviewing %n big folder(s) the catalog doesn’t know · %2 of %3</source>
        <translation>
            <numerusform>%1 is reviewing %n big folder the catalog doesn’t know · %2 of %3</numerusform>
            <numerusform>%1 is reviewing %n big folders the catalog doesn’t know · %2 of %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>All caches · %1 in %n group(s)</source>
        <translation>
            <numerusform>All caches · %1 in %n group</numerusform>
            <numerusform>All caches · %1 in %n groups</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n installer(s) whose app is already installed</source>
        <translation>
            <numerusform>%n installer whose app is already installed</numerusform>
            <numerusform>%n installers whose app is already installed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed app(s) · %1</source>
        <translation>
            <numerusform>%n removed app · %1</numerusform>
            <numerusform>%n removed apps · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>moved to the Trash, %1 item(s). Nothing was deleted.</source>
        <translation>
            <numerusform>moved to the Trash, %1 item. Nothing was deleted.</numerusform>
            <numerusform>moved to the Trash, %1 items. Nothing was deleted.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n group(s)</source>
        <translation>
            <numerusform>in %n group</numerusform>
            <numerusform>in %n groups</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>· %n suggestion(s)</source>
        <translation>
            <numerusform>· %n suggestion</numerusform>
            <numerusform>· %n suggestions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>· 1 group, %n suggestion(s)</source>
        <translation>
            <numerusform>· 1 group, %n suggestion</numerusform>
            <numerusform>· 1 group, %n suggestions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>· %1 groups, %n suggestion(s)</source>
        <translation>
            <numerusform>· %1 groups, %n suggestion</numerusform>
            <numerusform>· %1 groups, %n suggestions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of the %2 ticked didn’t move: %n item(s) stayed in place — %3</source>
        <translation>
            <numerusform>%1 of the %2 ticked didn’t move: %n item stayed in place — %3</numerusform>
            <numerusform>%1 of the %2 ticked didn’t move: %n items stayed in place — %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) (%1). 1 was already back.</source>
        <translation>
            <numerusform>Put back %n item (%1). 1 was already back.</numerusform>
            <numerusform>Put back %n items (%1). 1 was already back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Put back %n item(s) (%1). %2 were already back.</source>
        <translation>
            <numerusform>Put back %n item (%1). %2 were already back.</numerusform>
            <numerusform>Put back %n items (%1). %2 were already back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in 1 group · %1 item(s)</source>
        <translation>
            <numerusform>in 1 group · %1 item</numerusform>
            <numerusform>in 1 group · %1 items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %1 groups · %2 item(s)</source>
        <translation>
            <numerusform>in %1 groups · %2 item</numerusform>
            <numerusform>in %1 groups · %2 items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n app(s)</source>
        <translation>
            <numerusform>%n app</numerusform>
            <numerusform>%n apps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n other cache(s)</source>
        <translation>
            <numerusform>%n other cache</numerusform>
            <numerusform>%n other caches</numerusform>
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
    <message numerus="yes">
        <source>%n other accounts on this computer</source>
        <translation>
            <numerusform>Another account on this computer</numerusform>
            <numerusform>%n other accounts on this computer</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copy of the system snapper keeps, holding what has changed since it was taken, until it is removed.</source>
        <translation>
            <numerusform>%n copy of the system snapper keeps, holding what has changed since it was taken, until it is removed.</numerusform>
            <numerusform>%n copies of the system snapper keeps, each holding what has changed since it was taken, until it is removed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copies of the system snapper keeps, each holding what has changed since it was taken, until it is removed.</source>
        <translation>
            <numerusform>%n copy of the system snapper keeps, holding what has changed since it was taken, until it is removed.</numerusform>
            <numerusform>%n copies of the system snapper keeps, each holding what has changed since it was taken, until it is removed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept</source>
        <translation>
            <numerusform>%n kept</numerusform>
            <numerusform>%n kept</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TodayWords</name>
    <message numerus="yes">
        <source>%n more group(s) to look at first</source>
        <translation>
            <numerusform>%n more group to look at first</numerusform>
            <numerusform>%n more groups to look at first</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed app(s) left files behind</source>
        <translation>
            <numerusform>%n removed app left files behind</numerusform>
            <numerusform>%n removed apps left files behind</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 item(s) in %2. They rebuild or download again on their own, and everything can go back from Activity until the Trash is emptied.</source>
        <translation>
            <numerusform>%1 item in %2. They rebuild or download again on their own, and everything can go back from Activity until the Trash is emptied.</numerusform>
            <numerusform>%1 items in %2. They rebuild or download again on their own, and everything can go back from Activity until the Trash is emptied.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WorthWords</name>
    <message numerus="yes">
        <source>%1 file(s), byte-identical</source>
        <translation>
            <numerusform>%1 file, byte-identical</numerusform>
            <numerusform>%1 files, byte-identical</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::BMStageBar</name>
    <message numerus="yes">
        <source>AI review · %1 of %n folder(s)</source>
        <translation>
            <numerusform>AI review · %1 of %n folder</numerusform>
            <numerusform>AI review · %1 of %n folders</numerusform>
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
    <name>bm::CleanerViewModel</name>
    <message numerus="yes">
        <source>All %n rebuild themselves. Goes to your Trash first, as always.</source>
        <translation>
            <numerusform>It rebuilds itself. Goes to your Trash first, as always.</numerusform>
            <numerusform>All %n rebuild themselves. Goes to your Trash first, as always.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::ConfirmTrashSheet</name>
    <message numerus="yes">
        <source>Move %1 item(s) to your Trash?</source>
        <translation>
            <numerusform>Move %1 item to your Trash?</numerusform>
            <numerusform>Move %1 items to your Trash?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::DuplicatesReview</name>
    <message numerus="yes">
        <source>Comparing contents — %1 file(s) so far.</source>
        <translation>
            <numerusform>Comparing contents — %1 file so far.</numerusform>
            <numerusform>Comparing contents — %1 files so far.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading your folders — %1 item(s) so far.</source>
        <translation>
            <numerusform>Reading your folders — %1 item so far.</numerusform>
            <numerusform>Reading your folders — %1 items so far.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::FindingsView</name>
    <message numerus="yes">
        <source>%n more sat too close to your personal data, so they were left out. Reveal them in Files and decide by hand.</source>
        <translation>
            <numerusform>%n more sat too close to your personal data, so it was left out. Reveal it in Files and decide by hand.</numerusform>
            <numerusform>%n more sat too close to your personal data, so they were left out. Reveal them in Files and decide by hand.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n biggest things in your home folder</source>
        <translation>
            <numerusform>The biggest thing in your home folder</numerusform>
            <numerusform>The %n biggest things in your home folder</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::LargeOldReview</name>
    <message numerus="yes">
        <source>Stopped at the time limit after %1 item(s) — these are the ones found so far.</source>
        <translation>
            <numerusform>Stopped at the time limit after %1 item — these are the ones found so far.</numerusform>
            <numerusform>Stopped at the time limit after %1 items — these are the ones found so far.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::LeftoversCard</name>
    <message numerus="yes">
        <source>Left behind in %n place(s), matched by %1. Review →</source>
        <translation>
            <numerusform>Left behind in %n place, matched by %1. Review →</numerusform>
            <numerusform>Left behind in %n places, matched by %1. Review →</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::SnapshotReviewSession</name>
    <message numerus="yes">
        <source>Deleting %n snapshot(s)</source>
        <translation>
            <numerusform>Deleting %n snapshot</numerusform>
            <numerusform>Deleting %n snapshots</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n snapshot(s); stopped, %1 left.</source>
        <translation>
            <numerusform>Deleted %n snapshot; stopped, %1 left.</numerusform>
            <numerusform>Deleted %n snapshots; stopped, %1 left.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n snapshot(s). btrfs hands their space back over the next few minutes.</source>
        <translation>
            <numerusform>Deleted %n snapshot. btrfs hands their space back over the next few minutes.</numerusform>
            <numerusform>Deleted %n snapshots. btrfs hands their space back over the next few minutes.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::SweepModel</name>
    <message numerus="yes">
        <source>Moving %n group(s) to the Trash</source>
        <translation>
            <numerusform>Moving %n group to the Trash</numerusform>
            <numerusform>Moving %n groups to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in %2 item(s) went to the Trash. Put it back from Activity.</source>
        <translation>
            <numerusform>%1 in %2 item went to the Trash. Put it back from Activity.</numerusform>
            <numerusform>%1 in %2 items went to the Trash. Put it back from Activity.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>bm::UninstallViewModel</name>
    <message numerus="yes">
        <source>Nothing to move yet: %n folder(s) left by removed apps changed in the last day and stay where they are until they have been still for a day.</source>
        <translation>
            <numerusform>Nothing to move yet: %n folder left by removed apps changed in the last day and stays where it is until it has been still for a day.</numerusform>
            <numerusform>Nothing to move yet: %n folders left by removed apps changed in the last day and stay where they are until they have been still for a day.</numerusform>
        </translation>
    </message>
</context>
</TS>
