// What only the Windows build can show.
