/* rexx */
say 1
