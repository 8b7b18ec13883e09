document.write('<hr><small>Grace Community Church &middot; 12 Linden Lane</small>');
