#pragma once

// Marks an English source text kept in code below the Qt edge, so the
// translation tools find it; the Qt code translates it with
// QCoreApplication::translate(context, text). The N form marks a text whose
// Qt translation takes a count (%n).
#define BM_TR_NOOP(context, text) text
#define BM_TR_N_NOOP(context, text) text
