// editors
