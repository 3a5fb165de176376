# Files that cannot share a unity batch (BM_UNITY_BUILD) although bm_unity()
# finds no clash in the names it reads (say, a name declared over two lines):
# each compiles on its own. Renaming the clashing name takes a file off this
# list.
set(BM_UNITY_SKIP)
